// Prints the link labels' captions, UTF-8, one per line: the text the
// build cuts the links' font to.
#include <QString>

#include <cstdio>

#include "layout.h"

int main() {
  for (const velmora::ControlRow& row : velmora::FormControls()) {
    if (row.kind != velmora::ControlKind::kLinkLabel || row.caption == nullptr) continue;
    std::puts(QString::fromWCharArray(row.caption).toUtf8().constData());
  }
  return 0;
}
