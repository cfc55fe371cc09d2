#pragma once
// What the placement tests share: the kinds of page a stamp must land right on, and the words a
// mismatch between the preview's marks and the stamped page's is reported in.

#include "tests/support/pdf_builder.h"

#include <QRect>
#include <QString>

// A page whose crop box lies inside a larger media box.
PageSpec cropped_page();
// A page turned by `degrees` (90, 180 or 270).
PageSpec turned_page(int degrees);

// "preview x,y wxh, stamped x,y wxh": where the marks were shown and where they landed.
QString placement_mismatch(const QRect& preview, const QRect& stamped);
