/*
 * Walks a PDF's objects with MuPDF, counting what can run or is carried along and, when asked,
 * deleting it in the same pass. One class does both jobs, so the report and the removal agree on
 * what counts: it goes through the catalog, the form fields, the bookmarks and the pages, adds to
 * one shared result and leaves the metadata for last. Tree walks keep a list of objects to visit
 * and a set of those seen, so loops in the file end. MuPDF calls sit in small guarded lambdas
 * while containers grow outside them, because a MuPDF error leaves by longjmp, which would skip
 * C++ destructors.
 */
#include "engine/active_content.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace engine {

using detail::guarded;

namespace {

// Bounds for the walks over structures a file can make loop or endless.
constexpr int MAX_NODES = 1000000;
constexpr int MAX_ACTION_CHAIN = 64;

// Made for one run: found_ starts at zero and is not reset, and doc_ must be set first. Object
// pointers here are borrowed from the document, so no reference is dropped, and each must be used
// before the entry that holds it is deleted.
class Walker {
public:
    Walker(fz_context* ctx, pdf_document* pdf, bool remove) : ctx_(ctx), pdf_(pdf), remove_(remove) {}

    // `metadata` matters only to a removing walk. The result is what was found or, when removing,
    // what was taken out.
    ActiveContent run(bool metadata) {
        pdf_obj* trailer = nullptr;
        pdf_obj* root = nullptr;
        guarded(ctx_, [&] {
            trailer = pdf_trailer(ctx_, pdf_);
            root = pdf_dict_get(ctx_, trailer, PDF_NAME(Root));
        });
        catalog(root);
        fields(root);
        outline(root);
        pages();
        guarded(ctx_, [&] {
            // The first change may have started a section of the cross-reference table with a
            // trailer of its own, the one MuPDF writes from.
            trailer = pdf_trailer(ctx_, pdf_);
            // Looked up before the deletions below, which would otherwise make it false for a
            // document that had metadata.
            found_.metadata = pdf_dict_get(ctx_, trailer, PDF_NAME(Info)) != nullptr ||
                              pdf_dict_get(ctx_, root, PDF_NAME(Metadata)) != nullptr;
            if (remove_) {
                if (metadata) {
                    pdf_dict_del(ctx_, trailer, PDF_NAME(Info));
                    pdf_dict_del(ctx_, root, PDF_NAME(Metadata));
                } else {
                    // A removing walk reports what it removed, and here the metadata stays in the
                    // document.
                    found_.metadata = false;
                }
            }
        });
        return found_;
    }

private:
    // The entries of a name tree, each node once.
    int name_tree_entries(pdf_obj* tree) {
        int entries = 0;
        std::unordered_set<pdf_obj*> seen;
        std::vector<pdf_obj*> later{tree};
        std::vector<pdf_obj*> kids;
        while (!later.empty() && int(seen.size()) < MAX_NODES) {
            pdf_obj* listed = later.back();
            later.pop_back();
            pdf_obj* node = nullptr;
            bool dict = false;
            guarded(ctx_, [&] {
                // Kids are usually references, and two references to one node can be different
                // pointers. The resolved object is the same each time, so that is what `seen` has
                // to hold.
                node = pdf_resolve_indirect(ctx_, listed);
                dict = pdf_is_dict(ctx_, node);
            });
            if (!dict || !seen.insert(node).second)
                continue;
            int here = 0;
            pdf_obj* list = nullptr;
            int length = 0;
            guarded(ctx_, [&] {
                // /Names alternates key and value, so six elements are three entries. A node
                // without /Names adds 0, since MuPDF gives a missing array the length 0.
                here = pdf_array_len(ctx_, pdf_dict_get(ctx_, node, PDF_NAME(Names))) / 2;
                list = pdf_dict_get(ctx_, node, PDF_NAME(Kids));
                length = pdf_array_len(ctx_, list);
            });
            entries += here;
            for (int i = 0; i < length; ++i) {
                pdf_obj* kid = nullptr;
                guarded(ctx_, [&] { kid = pdf_array_get(ctx_, list, i); });
                later.push_back(kid);
            }
        }
        return entries;
    }

    // What an action and those after it (/Next) run: counts scripts and launches, true when any.
    bool dangerous_action(pdf_obj* action) {
        // The set is local to the call: a /Next that leads back ends the walk, while an action
        // shared by two holders is counted for both. The holder is judged by its whole chain: an
        // action that opens a web page and has a script as its /Next adds one script and gives
        // true.
        bool dangerous = false;
        std::unordered_set<pdf_obj*> seen;
        std::vector<pdf_obj*> later{action};
        while (!later.empty() && int(seen.size()) < MAX_ACTION_CHAIN) {
            pdf_obj* listed = later.back();
            later.pop_back();
            pdf_obj* step = nullptr;
            bool dict = false;
            guarded(ctx_, [&] {
                step = pdf_resolve_indirect(ctx_, listed);
                dict = pdf_is_dict(ctx_, step);
            });
            if (!dict || !seen.insert(step).second)
                continue;
            bool script = false;
            bool launch = false;
            pdf_obj* next = nullptr;
            int length = -1; // -1: /Next is one action, not a list
            guarded(ctx_, [&] {
                pdf_obj* kind = pdf_dict_get(ctx_, step, PDF_NAME(S));
                script = pdf_name_eq(ctx_, kind, PDF_NAME(JavaScript));
                launch = pdf_name_eq(ctx_, kind, PDF_NAME(Launch));
                next = pdf_dict_get(ctx_, step, PDF_NAME(Next));
                if (pdf_is_array(ctx_, next))
                    length = pdf_array_len(ctx_, next);
            });
            found_.scripts += script ? 1 : 0;
            found_.launches += launch ? 1 : 0;
            dangerous = dangerous || script || launch;
            // With no /Next at all, length is still -1 but next is null, so nothing is added.
            if (length < 0 && next)
                later.push_back(next);
            for (int i = 0; i < length; ++i) {
                pdf_obj* one = nullptr;
                guarded(ctx_, [&] { one = pdf_array_get(ctx_, next, i); });
                later.push_back(one);
            }
        }
        return dangerous;
    }

    // An /AA dictionary: each of its actions is a trigger, a script or a launch.
    void triggers_of(pdf_obj* holder) {
        pdf_obj* aa = nullptr;
        int length = 0;
        guarded(ctx_, [&] {
            aa = pdf_dict_get(ctx_, holder, PDF_NAME(AA));
            length = pdf_dict_len(ctx_, aa);
        });
        if (!aa)
            return;
        for (int i = 0; i < length; ++i) {
            pdf_obj* action = nullptr;
            guarded(ctx_, [&] { action = pdf_dict_get_val(ctx_, aa, i); });
            // Scripts and launches were already counted inside the call, so an /AA with one script
            // and one jump to a page gives one script and one trigger, not two triggers.
            if (!dangerous_action(action))
                ++found_.triggers;
        }
        // The whole dictionary goes, harmless actions included, and only after the loop, which
        // still reads its values.
        if (remove_)
            guarded(ctx_, [&] { pdf_dict_del(ctx_, holder, PDF_NAME(AA)); });
    }

    // /A of a link, a field or a bookmark: dropped when it runs a script or a launch.
    void action_of(pdf_obj* holder) {
        pdf_obj* action = nullptr;
        guarded(ctx_, [&] { action = pdf_dict_get(ctx_, holder, PDF_NAME(A)); });
        // The call stands before remove_ so that a walk that only reports still counts. An action
        // with no script or launch in its chain is neither counted nor removed here.
        if (action && dangerous_action(action) && remove_)
            guarded(ctx_, [&] { pdf_dict_del(ctx_, holder, PDF_NAME(A)); });
    }

    // The items of an array, appended to `later`.
    void push_items(pdf_obj* array, std::vector<pdf_obj*>& later) {
        int length = 0;
        guarded(ctx_, [&] { length = pdf_array_len(ctx_, array); });
        for (int i = 0; i < length; ++i) {
            pdf_obj* item = nullptr;
            guarded(ctx_, [&] { item = pdf_array_get(ctx_, array, i); });
            later.push_back(item);
        }
    }

    // Handles what belongs to the document as a whole: named scripts, embedded files, the opening
    // action and the catalog's own /AA.
    void catalog(pdf_obj* root) {
        pdf_obj* names = nullptr;
        pdf_obj* scripts = nullptr;
        pdf_obj* files = nullptr;
        pdf_obj* open = nullptr;
        guarded(ctx_, [&] {
            names = pdf_dict_get(ctx_, root, PDF_NAME(Names));
            scripts = pdf_dict_get(ctx_, names, PDF_NAME(JavaScript));
            files = pdf_dict_get(ctx_, names, PDF_NAME(EmbeddedFiles));
        });
        // A script tree in which no entry can be found still counts as one, so that its presence
        // shows in the report: max(1, 0) is 1, while three entries stay 3.
        if (scripts)
            found_.scripts += std::max(1, name_tree_entries(scripts));
        if (files)
            found_.attachments += name_tree_entries(files);
        // Deletion waits until both trees are counted; done earlier, it could free the objects
        // that `scripts` and `files` point to.
        guarded(ctx_, [&] {
            if (remove_) {
                pdf_dict_del(ctx_, names, PDF_NAME(JavaScript));
                pdf_dict_del(ctx_, names, PDF_NAME(EmbeddedFiles));
            }
            open = pdf_dict_gets(ctx_, root, "OpenAction");
            if (!pdf_is_dict(ctx_, open))
                open = nullptr; // a destination only shows a page
        });
        if (open) {
            // An opening action is counted by its scripts and launches or, having none, as one
            // trigger; either way it is removed.
            if (!dangerous_action(open))
                ++found_.triggers;
            if (remove_)
                guarded(ctx_, [&] { pdf_dict_dels(ctx_, root, "OpenAction"); });
        }
        triggers_of(root);
    }

    // Every field of the form, each once: a field's own triggers and actions.
    void fields(pdf_obj* root) {
        std::vector<pdf_obj*> later;
        pdf_obj* list = nullptr;
        guarded(ctx_, [&] { list = pdf_dict_getp(ctx_, root, "AcroForm/Fields"); });
        push_items(list, later);
        std::unordered_set<pdf_obj*> seen;
        while (!later.empty() && int(seen.size()) < MAX_NODES) {
            pdf_obj* field = nullptr;
            pdf_obj* item = later.back();
            later.pop_back();
            guarded(ctx_, [&] { field = pdf_resolve_indirect(ctx_, item); });
            bool dict = false;
            guarded(ctx_, [&] { dict = pdf_is_dict(ctx_, field); });
            if (!dict || !seen.insert(field).second)
                continue;
            // A widget merged with its field is an annotation of its page: counted there.
            bool widget = false;
            pdf_obj* kids = nullptr;
            guarded(ctx_, [&] {
                widget = pdf_name_eq(ctx_, pdf_dict_get(ctx_, field, PDF_NAME(Subtype)), PDF_NAME(Widget));
                kids = pdf_dict_get(ctx_, field, PDF_NAME(Kids));
            });
            // Children are queued before the widget test, so a field below a skipped one is still
            // reached.
            push_items(kids, later);
            if (!widget) {
                triggers_of(field);
                action_of(field);
            }
        }
    }

    // Bookmarks are a linked tree: /Next is the following sibling and /First the first child.
    // Without an outline the list starts with a null, which is not a dictionary, so the loop ends
    // at once.
    void outline(pdf_obj* root) {
        pdf_obj* first = nullptr;
        guarded(ctx_, [&] { first = pdf_dict_getp(ctx_, root, "Outlines/First"); });
        std::vector<pdf_obj*> later{first};
        std::unordered_set<pdf_obj*> seen;
        while (!later.empty() && int(seen.size()) < MAX_NODES) {
            pdf_obj* item = nullptr;
            pdf_obj* listed = later.back();
            later.pop_back();
            bool dict = false;
            guarded(ctx_, [&] {
                item = pdf_resolve_indirect(ctx_, listed);
                dict = pdf_is_dict(ctx_, item);
            });
            if (!dict || !seen.insert(item).second)
                continue;
            action_of(item);
            pdf_obj* next = nullptr;
            pdf_obj* child = nullptr;
            guarded(ctx_, [&] {
                next = pdf_dict_get(ctx_, item, PDF_NAME(Next));
                child = pdf_dict_get(ctx_, item, PDF_NAME(First));
            });
            if (next)
                later.push_back(next);
            if (child)
                later.push_back(child);
        }
    }

    // The pages come from kept_pages, hence the need for doc_. A page's own actions are in its
    // /AA; those of its links and widgets are reached through /Annots.
    void pages() {
        const detail::KeptObjects& kept = detail::kept_pages(*doc_);
        for (size_t p = 0; p < kept.size(); ++p) {
            pdf_obj* page = nullptr;
            pdf_obj* listed = kept[p];
            guarded(ctx_, [&] { page = pdf_resolve_indirect(ctx_, listed); });
            triggers_of(page);
            pdf_obj* annots = nullptr;
            int count = 0;
            guarded(ctx_, [&] {
                annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
                count = pdf_array_len(ctx_, annots);
            });
            // Goes backwards because pdf_array_delete moves later items down. With three
            // annotations, deleting number 1 puts the old 2 in its place, and that one has been
            // handled already; going upwards would skip it.
            for (int i = count; i-- > 0;) {
                pdf_obj* annot = nullptr;
                bool attachment = false;
                guarded(ctx_, [&] {
                    annot = pdf_array_get(ctx_, annots, i);
                    attachment = pdf_name_eq(ctx_, pdf_dict_get(ctx_, annot, PDF_NAME(Subtype)),
                                             PDF_NAME(FileAttachment));
                });
                if (attachment) {
                    ++found_.attachments;
                    if (remove_)
                        guarded(ctx_, [&] { pdf_array_delete(ctx_, annots, i); });
                    // The annotation is removed whole, so its /AA and /A are not looked at; a walk
                    // that only reports skips them too, which keeps both counts alike.
                    continue;
                }
                if (!annot)
                    continue;
                triggers_of(annot);
                action_of(annot);
            }
        }
    }

public:
    // The constructor does not take it: whoever makes a Walker sets it before run().
    const Document* doc_ = nullptr;

private:
    fz_context* ctx_;
    pdf_document* pdf_;
    bool remove_;
    ActiveContent found_;
};

} // namespace

// With `remove` false none of the deleting branches is entered, so the document is left unchanged,
// and the argument of run() has no effect.
ActiveContent find_active_content(const Document& doc) {
    Walker walker(detail::context(), detail::pdf_of(doc), false);
    walker.doc_ = &doc;
    return walker.run(false);
}

// Entries are deleted as the walk meets them and nothing here puts them back, so an error part-way
// leaves the earlier removals done.
ActiveContent strip_active_content(Document& doc, bool metadata) {
    Walker walker(detail::context(), detail::pdf_of(doc), true);
    walker.doc_ = &doc;
    return walker.run(metadata);
}

} // namespace engine
