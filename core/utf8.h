#pragma once
// The UTF-8 helpers live with the text files in platform/.
#include "platform/utf8.h"
