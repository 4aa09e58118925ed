// tolvexmini, the plot viewer (viewer/desktop/viewer_main.h).
#include "viewer/desktop/viewer_main.h"

int main(int argc, char* argv[]) { return kelvara::viewer::viewer_main(argc, argv); }
