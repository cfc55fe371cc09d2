#pragma once

class PDFViewer;

namespace view {

// The page the user is looking at: the one across the middle of the viewport (the one just above
// it in the gap between two pages); -1 with no document on show. Printing's "current page".
int page_in_view(const PDFViewer& viewer);

} // namespace view
