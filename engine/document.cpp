#include "engine/document.h"

#include "engine/detail/context.h"
#include "engine/detail/descriptor_stream.h"
#include "engine/detail/document_access.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/repair_first.h"
#include "engine/error.h"
#include "engine/file_failure.h"
#include "engine/work_progress.h"

#include <mupdf/pdf.h>

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <fcntl.h>
#include <string>

namespace engine {

using detail::context;
using detail::guarded;

struct Document::Owners {
    // The context the document was opened with: the thread's own, so the document is used and
    // dropped on that thread alone (engine/context.h).
    fz_context* ctx = nullptr;
    detail::DocumentOwner doc;
    // MuPDF's own test tries the empty password again each time, which a document unlocked with
    // a real password fails; so the answer is taken once at opening and kept here.
    bool locked = false;
    // The pages the tree really holds, found once when the document was unlocked and kept, so
    // measuring them needs no second walk. Declared after `doc`, so dropped before it.
    detail::KeptObjects pages;
    bool pages_read = false;
    bool tree_rewritten = false; // the page tree in memory is not the file's (engine/page_tree.h)
    int repairs_at_reading = 0;  // MuPDF's repairs of the file when the pages were read
    // Opened while its thread's documents only read (ReadingOnly): what it loads may be dropped
    // from MuPDF's cache again, since no save needs it there.
    bool reading_only = false;
    // The password that unlocked it, for writing its protection anew when MuPDF cannot keep it
    // (engine/rewritten_protection.h); wiped with the document.
    Secret password;

    ~Owners() { require_own_thread(); }
    void require_own_thread() const {
        Q_ASSERT_X(!doc || ctx == context(), "engine::Document",
                   "a document is used and dropped only on the thread that opened it");
    }
};

Document::Document(std::unique_ptr<Owners> owners) : owners_(std::move(owners)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const QString& path) {
    fz_context* ctx = context();
    const QByteArray name = QFile::encodeName(path);
    // The owner exists before the document, so nothing between opening and owning can leak it.
    auto owners = std::make_unique<Owners>();
    pdf_document* doc = nullptr;
    try {
        // Read through a buffer that keeps what it read across MuPDF's seeks: the library's own
        // file reader reads 4 KiB again after every seek, a system call or two for each object,
        // which for a document of thousands of pages costs a quarter of a whole edit. A file that
        // cannot be opened so is left to MuPDF, which fails on it in its own words.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            guarded(ctx, [&] { doc = pdf_open_document(ctx, name.constData()); });
        else
            guarded(ctx,
                    [&] { doc = detail::open_pdf_taking(ctx, detail::adopt_descriptor_stream(ctx, fd)); });
    } catch (Error& e) {
        // MuPDF reads a folder as a file it cannot make sense of; what the user needs to hear is
        // that it is a folder.
        if (QFileInfo(path).isDir())
            throw_file_failure(FileAction::Read, path, std::make_error_code(std::errc::is_a_directory));
        // MuPDF does not say which file it could not open; the kind of failure it found stays.
        e.set_file(path.toStdString());
        throw;
    }
    owners->ctx = ctx;
    owners->doc.reset(doc);
    owners->reading_only = !detail::loading_every_object();
    int needs = 0;
    guarded(ctx, [&] { needs = pdf_needs_password(ctx, doc); });
    owners->locked = needs != 0;
    return Document(std::move(owners));
}

bool Document::needs_password() const {
    owners_->require_own_thread();
    return owners_->locked;
}

bool Document::authenticate(const Secret& password) {
    owners_->require_own_thread();
    fz_context* ctx = context();
    const char* utf8 = password.utf8();
    int result = 0;
    bool failed = false;
    fz_try(ctx) {
        result = pdf_authenticate_password(ctx, owners_->doc.get(), utf8);
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed)
        detail::throw_caught(ctx);
    if (result == 0)
        return false;
    owners_->password = password.copy();
    owners_->locked = false;
    return true;
}

const Secret& detail::unlocking_password(const Document& doc) {
    return doc.owners_->password;
}

detail::KeptObjects& detail::page_objects(Document& doc) {
    doc.require_readable();
    return doc.owners_->pages;
}

pdf_document* detail::opened_pdf_of(const Document& doc) {
    return doc.owners_->doc.get();
}

pdf_document* detail::pdf_of(const Document& doc) {
    doc.require_readable();
    return doc.owners_->doc.get();
}

detail::KeptObjects& detail::kept_pages(const Document& doc) {
    doc.require_readable();
    return doc.owners_->pages;
}

bool detail::repaired_after_reading(const Document& doc) {
    doc.require_readable();
    return doc.owners_->doc->repair_attempted != doc.owners_->repairs_at_reading;
}

pdf_obj* detail::page_object(const Document& doc, int index) {
    const KeptObjects& pages = kept_pages(doc);
    if (index < 0 || size_t(index) >= pages.size())
        throw Error("pagina " + std::to_string(index + 1) + " inesistente");
    fz_context* ctx = context();
    pdf_obj* page = nullptr;
    pdf_obj* listed = pages[size_t(index)];
    guarded(ctx, [&] { page = pdf_resolve_indirect(ctx, listed); });
    if (!page)
        throw Error("pagina " + std::to_string(index + 1) + " illeggibile");
    return page;
}

void Document::require_readable() const {
    if (needs_password())
        throw PasswordRequired("il PDF è protetto da una password di apertura");
    // What the file claims about its pages is checked against what it holds once, before anything
    // asks MuPDF for a page by its number, and not before: telling whether a file needs a
    // password must not cost a reading of every page object.
    if (!owners_->pages_read)
        read_page_tree();
}

bool Document::page_tree_rewritten() const {
    require_readable();
    return owners_->tree_rewritten;
}

ReadingOnly::ReadingOnly() : loading_before_(detail::set_loading_every_object(false)) {}

ReadingOnly::~ReadingOnly() {
    detail::set_loading_every_object(loading_before_);
}

void Document::read_page_tree() const {
    fz_context* ctx = context();
    pdf_document* pdf = owners_->doc.get();
    // Reading the tree may rebuild it in memory, and every edit of the document comes after:
    // the repair MuPDF makes of a damaged file, which would drop both, happens first.
    detail::load_every_object(ctx, pdf);
    owners_->pages = detail::normalize_page_tree(ctx, pdf, &owners_->tree_rewritten, owners_->reading_only);
    owners_->repairs_at_reading = pdf->repair_attempted;
    owners_->pages_read = true;
    // A file with nothing MuPDF can recognise still "opens" after repair, with no pages at all:
    // that is not a document anyone can read.
    if (owners_->pages.size() == 0)
        throw Error("il file non contiene pagine PDF leggibili");
}

void Document::take_pages(const std::vector<int>& numbers) {
    owners_->require_own_thread();
    if (numbers.empty() || owners_->pages_read || needs_password())
        return;
    pdf_document* pdf = owners_->doc.get();
    owners_->pages = detail::pages_by_number(context(), pdf, numbers);
    owners_->repairs_at_reading = pdf->repair_attempted;
    owners_->pages_read = true;
}

bool Document::take_pages_to_edit(const std::vector<int>& numbers) {
    owners_->require_own_thread();
    if (numbers.empty() || owners_->pages_read || needs_password())
        return false;
    fz_context* ctx = context();
    pdf_document* pdf = owners_->doc.get();
    // The numbers are the view's reading of the file's own tree (never of a tree rebuilt in
    // memory), so MuPDF's count of that tree is theirs; a file changed since counts otherwise.
    int counted = -1;
    try {
        guarded(ctx, [&] { counted = pdf_count_pages(ctx, pdf); });
    } catch (const Error&) {
        return false;
    }
    if (pdf->repair_attempted || counted != int(numbers.size()))
        return false;
    owners_->pages = detail::pages_by_number(ctx, pdf, numbers);
    owners_->repairs_at_reading = pdf->repair_attempted;
    owners_->pages_read = true;
    return true;
}

bool Document::repaired_since_reading() const {
    return detail::repaired_after_reading(*this);
}

std::optional<FirstPage> Document::first_page() const {
    if (needs_password())
        throw PasswordRequired("il PDF è protetto da una password di apertura");
    fz_context* ctx = context();
    pdf_document* pdf = owners_->doc.get();
    detail::KeptObjects found;
    const detail::KeptObjects* pages = &owners_->pages;
    if (!owners_->pages_read) {
        found = detail::first_page_listing(ctx, pdf);
        pages = &found;
    }
    if (pages->size() == 0)
        return std::nullopt;
    pdf_obj* listed = (*pages)[0];
    FirstPage first;
    int claimed = 0;
    int objects = 0;
    fz_rect rect = fz_empty_rect;
    guarded(ctx, [&] {
        first.number = pdf_is_indirect(ctx, listed) ? pdf_to_num(ctx, listed) : 0;
        claimed = pdf_count_pages(ctx, pdf);
        objects = pdf_xref_len(ctx, pdf);
        fz_rect mediabox;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, pdf_resolve_indirect(ctx, listed), &mediabox, &ctm);
        rect = fz_transform_rect(mediabox, ctm);
    });
    if (first.number <= 0 || claimed < 1)
        return std::nullopt;
    first.bounds = QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
    // A page is an object of its own: a /Count beyond the objects the file holds is a lie whose
    // layout would only cost memory.
    first.claimed_pages =
        owners_->pages_read ? int(owners_->pages.size()) : std::clamp(claimed, 1, std::max(1, objects));
    return first;
}

std::vector<int> page_object_numbers(const Document& doc) {
    if (doc.page_tree_rewritten())
        return {};
    return detail::numbers_of(context(), detail::kept_pages(doc));
}

int Document::page_count() const {
    require_readable();
    return int(owners_->pages.size());
}

std::vector<QRectF> Document::page_bounds() const {
    require_readable();
    fz_context* ctx = context();
    // The page objects found when the tree was read; looking each page up from the root instead
    // costs a scan of the tree per page, quadratic in a flat tree of thousands.
    const detail::KeptObjects& found = owners_->pages;
    const size_t pages = found.size();
    std::vector<QRectF> bounds;
    try {
        bounds.reserve(pages);
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per le dimensioni delle pagine");
    }
    // A long document's measuring stops there once its work is cancelled (WorkScope).
    const WorkProgress& work = WorkScope::current();
    for (size_t i = 0; i < pages; ++i) {
        if (i % 1024 == 1023)
            work.check();
        // A copy that only reads keeps a few thousand of the pages it measured in memory.
        if (owners_->reading_only && i % 4096 == 4095)
            detail::shed_loaded_objects(ctx, owners_->doc.get());
        fz_rect rect = fz_empty_rect;
        pdf_obj* page = found[i];
        guarded(ctx, [&] {
            fz_rect mediabox;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
            rect = fz_transform_rect(mediabox, ctm);
        });
        bounds.emplace_back(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
    }
    return bounds;
}

} // namespace engine
