#include "engine/save.h"

#include "engine/detail/aes256_keys.h"
#include "engine/detail/context.h"
#include "engine/detail/descriptor_output.h"
#include "engine/detail/document_access.h"
#include "engine/detail/object_sweep.h"
#include "engine/detail/objects_in_clear.h"
#include "engine/detail/packed_writer.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/rewritten_protection.h"
#include "engine/detail/save_access.h"
#include "engine/detail/writer_objects.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/system_random.h"
#include "engine/written_check.h"

#include <cstring>
#include <optional>

namespace engine {

const int PERMIT_ACCESSIBILITY = PDF_PERM_ACCESSIBILITY;

namespace {

const char* const LOST_CHANGES = "il file è danneggiato e ripararlo ha annullato le modifiche in memoria: il "
                                 "documento non è stato salvato";

// Copies a password into one of MuPDF's fixed fields. A longer one is refused rather than cut,
// since a cut password would not be the one the user typed.
void put_password(char (&field)[128], const Secret& password) {
    if (password.size() >= sizeof field)
        throw Error("la password è troppo lunga: al massimo 127 byte");
    std::memcpy(field, password.utf8(), password.size() + 1);
}

// MuPDF's options hold the passwords in clear, in fields of its own: they are wiped on every way
// out of the save.
struct WipedOptions {
    pdf_write_options opts = pdf_default_write_options;
    ~WipedOptions() {
        wipe_memory(opts.opwd_utf8, sizeof opts.opwd_utf8);
        wipe_memory(opts.upwd_utf8, sizeof opts.upwd_utf8);
    }
};

int encryption_code(EncryptionMethod method) {
    switch (method) {
    case EncryptionMethod::Rc4_40:
        return PDF_ENCRYPT_RC4_40;
    case EncryptionMethod::Rc4_128:
        return PDF_ENCRYPT_RC4_128;
    case EncryptionMethod::Aes128:
        return PDF_ENCRYPT_AES_128;
    case EncryptionMethod::Aes256:
        break;
    }
    return PDF_ENCRYPT_AES_256;
}

// Plain C calls only: rewrites page `index`'s content streams (and its annotations') in a clean
// form, as MuPDF's own cleaning does before a save. `object` is the page's object, found by its
// number through the table number_pages_from puts in place; MuPDF 1.21 then takes a reference to
// it on top of the page's own and never drops it, which is dropped here.
void clean_page(fz_context* ctx, pdf_document* pdf, int index, pdf_obj* object) {
    fz_page* page = nullptr;
    fz_var(page);
    pdf_filter_options filter;
    std::memset(&filter, 0, sizeof filter);
    filter.recurse = 1;
    fz_try(ctx) {
        const int before = pdf_obj_refs(ctx, object);
        page = fz_load_page(ctx, &pdf->super, index);
        if (pdf_obj_refs(ctx, object) == before + 2)
            pdf_drop_obj(ctx, object);
        pdf_page* loaded = reinterpret_cast<pdf_page*>(page);
        pdf_filter_page_contents(ctx, pdf, loaded, &filter);
        for (pdf_annot* annot = pdf_first_annot(ctx, loaded); annot; annot = pdf_next_annot(ctx, annot))
            pdf_filter_annot_contents(ctx, pdf, annot, &filter);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// MuPDF's own cleaning loads every page by its number, walking the tree from its root for each:
// quadratic in the page count. The same cleaning, each page found at once. False when the pages
// cannot be numbered so (a page that is a direct object): MuPDF then cleans them itself.
bool clean_pages(fz_context* ctx, pdf_document* pdf, const detail::KeptObjects& pages) {
    if (pdf->fwd_page_map)
        return false;
    detail::number_pages_from(ctx, pdf, pages);
    if (!pdf->fwd_page_map)
        return false;
    try {
        for (size_t i = 0; i < pages.size(); ++i) {
            pdf_obj* object = nullptr;
            pdf_obj* listed = pages[i];
            detail::guarded(ctx, [&] { object = pdf_resolve_indirect(ctx, listed); });
            const int index = int(i);
            detail::guarded(ctx, [&] { clean_page(ctx, pdf, index, object); });
        }
    } catch (...) {
        detail::forget_page_numbers(ctx, pdf);
        throw;
    }
    detail::forget_page_numbers(ctx, pdf);
    return true;
}

// Gives the kept page references the numbers the sweep gave their objects.
void renumber_kept(fz_context* ctx, pdf_document* pdf, detail::KeptObjects& pages,
                   const std::vector<int>& renumbered) {
    pdf_obj** listed = pages.mutable_data();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pdf_is_indirect(ctx, listed[i]))
            continue;
        const int old = pdf_to_num(ctx, listed[i]);
        const int num = old > 0 && size_t(old) < renumbered.size() ? renumbered[size_t(old)] : 0;
        pdf_obj* fresh = nullptr;
        // A page the sweep dropped cannot be one the tree lists; it stays a reference to nothing.
        detail::guarded(ctx, [&] { fresh = pdf_new_indirect(ctx, pdf, num, 0); });
        pdf_drop_obj(ctx, listed[i]);
        listed[i] = fresh;
    }
}

// A document encrypted under an AES-256 dictionary for one write: the page writer's new document
// under a kept dictionary, or any document under a new one (engine/aes256_keys.h). The dictionary
// goes into its trailer and its crypt is made from it and unlocked with a password, so MuPDF's
// writer keeps that encryption as a document's own and encrypts only under a key we chose. A
// document read from an encrypted file is first held whole in clear, since its own crypt reads
// it; its crypt and dictionary are put back when the write ends. All of it on every path: the
// document is then as it was.
class KeptEncryption {
public:
    KeptEncryption(fz_context* ctx, pdf_document* pdf, const Encryption& encryption,
                   const unsigned char* file_key = nullptr)
        : ctx_(ctx), pdf_(pdf) {
        const KeptKeys& keys = *encryption.kept_keys;
        // The crypt reads as well as writes: what the document still reads from its file (in
        // clear, or under its own crypt) is first held in memory, so nothing is decrypted under
        // the new key.
        detail::hold_objects_in_clear(ctx, pdf);
        pdf_obj* trailer = pdf_trailer(ctx, pdf);
        // A new protection is unlocked with whichever of its passwords MuPDF accepts alone (an
        // empty owner password is not); a kept one needs the owner's, which it was opened with.
        const Secret& unlocking = file_key && encryption.owner_password.empty() ? encryption.user_password
                                                                                : encryption.owner_password;
        const int needed = file_key ? 6 : 4;
        int rights = 0;
        bool same_key = true;
        // An identifier for the file, should it have none, from the system's random source.
        unsigned char halves[2][16];
        detail::system_random(halves, sizeof halves);
        old_crypt_ = pdf->crypt;
        pdf->crypt = nullptr;
        try {
            detail::guarded(ctx, [&] {
                // MuPDF's writer makes no identifier for a file whose encryption it keeps, and an
                // encrypted file should have one.
                if (!pdf_dict_get(ctx, trailer, PDF_NAME(ID))) {
                    pdf_obj* id = pdf_dict_put_array(ctx, trailer, PDF_NAME(ID), 2);
                    pdf_array_push_string(ctx, id, reinterpret_cast<const char*>(halves[0]), 16);
                    pdf_array_push_string(ctx, id, reinterpret_cast<const char*>(halves[1]), 16);
                    added_id_ = true;
                }
                old_dict_ = pdf_keep_obj(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt)));
                replaced_ = true;
                pdf_obj* dict = pdf_dict_put_dict(ctx, trailer, PDF_NAME(Encrypt), 10);
                pdf_dict_put_name(ctx, dict, PDF_NAME(Filter), "Standard");
                pdf_dict_put_int(ctx, dict, PDF_NAME(V), 5);
                pdf_dict_put_int(ctx, dict, PDF_NAME(R), keys.revision);
                pdf_dict_put_int(ctx, dict, PDF_NAME(Length), 256);
                pdf_dict_put_int(ctx, dict, PDF_NAME(P), encryption.permissions);
                pdf_dict_put_bool(ctx, dict, PDF_NAME(EncryptMetadata), keys.encrypt_metadata);
                pdf_dict_put_name(ctx, dict, PDF_NAME(StmF), "StdCF");
                pdf_dict_put_name(ctx, dict, PDF_NAME(StrF), "StdCF");
                pdf_obj* filters = pdf_dict_put_dict(ctx, dict, PDF_NAME(CF), 1);
                pdf_obj* standard = pdf_dict_put_dict(ctx, filters, PDF_NAME(StdCF), 3);
                pdf_dict_put_name(ctx, standard, PDF_NAME(AuthEvent), "DocOpen");
                pdf_dict_put_name(ctx, standard, PDF_NAME(CFM), "AESV3");
                pdf_dict_put_int(ctx, standard, PDF_NAME(Length), 32);
                const auto put = [&](pdf_obj* key, const QByteArray& bytes) {
                    pdf_dict_put_string(ctx, dict, key, bytes.constData(), size_t(bytes.size()));
                };
                put(PDF_NAME(O), keys.owner_hash);
                put(PDF_NAME(U), keys.user_hash);
                put(PDF_NAME(OE), keys.owner_key);
                put(PDF_NAME(UE), keys.user_key);
                put(PDF_NAME(Perms), keys.permissions_check);
                pdf->crypt = pdf_new_crypt(ctx, dict, pdf_dict_get(ctx, trailer, PDF_NAME(ID)));
                rights = pdf_authenticate_password(ctx, pdf, unlocking.utf8());
                // The key MuPDF unwrapped must be the one made for the file, or its hashes are
                // not what MuPDF reads.
                if (file_key)
                    same_key = std::memcmp(pdf_crypt_key(ctx, pdf->crypt), file_key, 32) == 0;
            });
        } catch (...) {
            release();
            throw;
        }
        if ((rights & needed) == 0 || !same_key) {
            release();
            throw Error(file_key ? "la nuova protezione del documento non si apre con le sue password"
                                 : "la password del proprietario non apre più la protezione del documento");
        }
    }
    KeptEncryption(const KeptEncryption&) = delete;
    KeptEncryption& operator=(const KeptEncryption&) = delete;
    ~KeptEncryption() { release(); }

private:
    void release() noexcept {
        fz_try(ctx_) {
            pdf_obj* trailer = pdf_trailer(ctx_, pdf_);
            if (replaced_ && old_dict_)
                pdf_dict_put(ctx_, trailer, PDF_NAME(Encrypt), old_dict_);
            else if (replaced_)
                pdf_dict_del(ctx_, trailer, PDF_NAME(Encrypt));
            if (added_id_)
                pdf_dict_del(ctx_, trailer, PDF_NAME(ID));
        }
        fz_catch(ctx_) {}
        pdf_drop_obj(ctx_, old_dict_);
        old_dict_ = nullptr;
        pdf_drop_crypt(ctx_, pdf_->crypt);
        pdf_->crypt = old_crypt_;
        old_crypt_ = nullptr;
    }

    fz_context* ctx_;
    pdf_document* pdf_;
    bool added_id_ = false;
    bool replaced_ = false;
    pdf_obj* old_dict_ = nullptr;
    pdf_crypt* old_crypt_ = nullptr;
};

// Watches one save for MuPDF's repair of a damaged file, which reads the cross-reference table
// anew from the file and drops every change made in memory: a save during which that happened
// after the document was changed would write the file without its changes, so it is refused.
// Documents are repaired before their first change (engine/repair_first.h); this is the net
// for one that was not.
class RepairWatch {
public:
    RepairWatch(fz_context* ctx, pdf_document* pdf) : ctx_(ctx), pdf_(pdf), repairs_(pdf->repair_attempted) {}

    // Before a step of the save: whether the document now holds changes a repair would drop.
    void before_step() {
        int changes = 0;
        detail::guarded(ctx_, [&] { changes = pdf_has_unsaved_changes(ctx_, pdf_); });
        changed_ = changed_ || changes != 0;
    }
    // After it: throws, nothing written, when a repair dropped those changes.
    void after_step() {
        if (pdf_->repair_attempted != repairs_ && changed_)
            throw Error(LOST_CHANGES);
        repairs_ = pdf_->repair_attempted;
    }

private:
    fz_context* ctx_;
    pdf_document* pdf_;
    int repairs_;
    bool changed_ = false;
};

} // namespace

void detail::write_pdf(pdf_document* pdf, KeptObjects* pages, ReplacementFile& out,
                       const SaveOptions& options) {
    fz_context* ctx = detail::context();
    WipedOptions wiped;
    pdf_write_options& opts = wiped.opts;
    opts.do_garbage = options.garbage;
    RepairWatch repairs(ctx, pdf);
    repairs.before_step();
    const bool cleaned = options.clean && pages && clean_pages(ctx, pdf, *pages);
    repairs.after_step();
    if (options.garbage >= 2) {
        repairs.before_step();
        // Levels 2 to 4 in time linear in the file: our own sweep drops and renumbers (and from
        // level 3 folds identical objects), and MuPDF, whose own duplicate search compares every
        // object with every other and whose marking recurses once per reference (a long chain
        // of references overflows the stack), only writes.
        const std::vector<int> renumbered = detail::sweep_objects(ctx, pdf, options.garbage >= 3);
        repairs.after_step();
        detail::forget_page_numbers(ctx, pdf);
        if (pages)
            renumber_kept(ctx, pdf, *pages, renumbered);
        opts.do_garbage = 0;
    }
    opts.do_compress = options.deflate ? 1 : 0;
    // Our sweep (which left MuPDF's level at 0) leaves out what cannot be read; without it MuPDF
    // writes every object listed.
    const bool swept = opts.do_garbage != options.garbage;
    if (opts.do_compress || !swept)
        detail::ready_for_writer(ctx, pdf, opts.do_compress != 0, !swept);
    opts.do_clean = options.clean && !cleaned ? 1 : 0;
    // do_encrypt stays PDF_ENCRYPT_KEEP unless asked: a protected document stays protected.
    std::optional<KeptEncryption> kept;
    detail::NewAes256Keys fresh;
    std::optional<Encryption> renewed;
    if (options.in_clear) {
        opts.do_encrypt = PDF_ENCRYPT_NONE;
    } else if (options.encryption && options.encryption->kept_keys) {
        kept.emplace(ctx, pdf, *options.encryption);
    } else if (options.encryption && options.encryption->method == EncryptionMethod::Aes256) {
        // MuPDF would draw the file key and the salts from its own generator, whose state the
        // initial vectors it writes into the file give away: they come from the system here.
        detail::make_aes256_keys(options.encryption->user_password, options.encryption->owner_password,
                                 options.encryption->permissions, fresh);
        renewed = *options.encryption;
        renewed->kept_keys = fresh.keys;
        renewed->permissions = fresh.permissions;
        kept.emplace(ctx, pdf, *renewed, fresh.file_key.data());
    } else if (options.encryption) {
        opts.do_encrypt = encryption_code(options.encryption->method);
        opts.permissions = options.encryption->permissions;
        put_password(opts.upwd_utf8, options.encryption->user_password);
        put_password(opts.opwd_utf8, options.encryption->owner_password);
    }
    pdf_write_options* write = &opts;
    repairs.before_step();
    // Packed only where nothing is encrypted, now or in the file written.
    const bool packed = options.object_streams && swept && !pdf->crypt && !options.encryption && !kept;
    if (packed) {
        int length = 0;
        detail::guarded(ctx, [&] { length = pdf_xref_len(ctx, pdf); });
        detail::PackedPlan plan(length);
        detail::PackedPlan* places = &plan;
        const detail::PackedOptions packing{opts.do_compress != 0, options.pictures_as_they_are};
        detail::write_through(
            ctx, out, [=](fz_output* output) { detail::write_packed(ctx, pdf, output, places, packing); });
    } else {
        detail::write_through(ctx, out,
                              [=](fz_output* output) { pdf_write_document(ctx, pdf, output, write); });
    }
    repairs.after_step();
}

void detail::write_checked(pdf_document* pdf, KeptObjects* pages, ReplacementFile& out,
                           const SaveOptions& options, const Secret& kept_password) {
    write_pdf(pdf, pages, out, options);
    static const Secret none;
    verify_written(out, options.in_clear     ? none
                        : options.encryption ? options.encryption->known_password()
                                             : kept_password);
}

void detail::save_pdf_pages(pdf_document* pdf, KeptObjects* pages, const QString& target,
                            const SaveOptions& options, const Secret& kept_password) {
    ReplacementFile out(target);
    write_checked(pdf, pages, out, options, kept_password);
    out.commit();
}

void detail::save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options,
                      const Secret& kept_password) {
    save_pdf_pages(pdf, nullptr, target, options, kept_password);
}

namespace {

// Runs one write of `doc` with its own protection, written anew where keeping it as it is would
// break it; the passwords that takes live only for that write.
template <typename Write> void with_protection(Document& doc, const SaveOptions& options, Write&& write) {
    pdf_document* pdf = detail::pdf_of(doc);
    // A repair since the pages were read dropped what had been changed by then, with nothing
    // left to tell whether anything had.
    if (detail::repaired_after_reading(doc))
        throw Error(LOST_CHANGES);
    const Secret& password = detail::unlocking_password(doc);
    const SaveOptions written = detail::protection_for_save(pdf, password, options);
    write(pdf, written, password);
}

} // namespace

void save_document(Document& doc, const QString& target, const SaveOptions& options) {
    with_protection(doc, options, [&](pdf_document* pdf, const SaveOptions& written, const Secret& password) {
        detail::save_pdf_pages(pdf, &detail::kept_pages(doc), target, written, password);
    });
}

void write_document(Document& doc, ReplacementFile& out, const SaveOptions& options) {
    with_protection(doc, options, [&](pdf_document* pdf, const SaveOptions& written, const Secret& password) {
        detail::write_checked(pdf, &detail::kept_pages(doc), out, written, password);
    });
}

} // namespace engine
