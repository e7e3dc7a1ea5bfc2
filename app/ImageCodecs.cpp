#include "ImageCodecs.h"

void InitImageCodecs() {}
