#pragma once
// A page of a document written as a picture file.

#include "engine/work_budget.h"

#include <QString>

namespace engine {

class Document;

enum class PageImageFormat { Png, Jpeg };

// Renders page `index` of `doc` at `scale` pixels per point, RGB without alpha, and writes it to
// `target` whole or not at all (through a ReplacementFile): PNG by MuPDF's own writer, JPEG by
// the toolkit's at its default quality, since MuPDF writes no JPEG. An existing `target` is
// replaced. A PNG is drawn and written a band of rows at a time, so a huge page costs little
// memory; a JPEG is drawn whole. The drawing is bounded by page_work_budget() (OverBudget) and
// stops when `cancel` is raised (Cancelled). Throws engine::Error; `target` is then as it was.
void write_page_image(const Document& doc, int index, double scale, PageImageFormat format,
                      const QString& target, const CancelFlag* cancel = nullptr);

} // namespace engine
