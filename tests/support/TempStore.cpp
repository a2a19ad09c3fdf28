// Anchors the support library; the helpers themselves live in headers and their own files.
#include "TempStore.h"
