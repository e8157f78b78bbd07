#include "base/texts.h"

const char kAppCaption[] = "Tavrin";
const char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";
const char kNoConnectionText[] = "Can't connect to service control manager";
const char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";
