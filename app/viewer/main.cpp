// tolvexmini, the plot viewer (app/viewer/viewer_main.h).
#include "app/viewer/viewer_main.h"

int main(int argc, char* argv[]) { return kelvara::viewer::viewer_main(argc, argv); }
