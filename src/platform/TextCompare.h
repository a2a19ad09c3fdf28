#pragma once
#include <QString>

namespace platform {
// The list sorts' comparison: a to z without regard to case, every other character by its
// code, the first difference decides, a prefix sorts first. Negative, 0 or positive.
int CompareListText(const QString& a, const QString& b);
}
