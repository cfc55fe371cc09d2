/*
 * Changes a document's outline by reading it into a tree of nodes, altering the tree, then writing
 * the links back into the PDF items. Building the tree walks the linked items and keeps a
 * reference to what it lists, so rewriting links cannot free an item still in use. The edits work
 * on node indexes; make_item and the rename also touch PDF objects directly. Nothing is relinked
 * until write(), which must come last and rebuilds the links and counts of the whole tree, not
 * just of the part that changed.
 */
#include "engine/outline_edit.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/outline_nesting.h"
#include "engine/document_info.h"
#include "engine/error.h"

#include <unordered_set>
#include <vector>

namespace engine {

using detail::guarded;

namespace {

// As many entries as the outline's reader shows: a longer outline is not edited, since what
// follows would be lost.
constexpr int MAX_ENTRIES = 100000;

// Links to other nodes are indexes into OutlineTree::nodes, which stay good when the vector grows.
// A parent of -1 marks the root or a node that is not attached; the order of `children` is the
// order written to the file.
struct Node {
    pdf_obj* item = nullptr; // the item as listed (a reference when it is one); /Outlines for node 0
    bool open = false;
    int parent = -1;
    std::vector<int> children;
};

// The outline as a tree: node 0 the root, then the entries in reading order.
class OutlineTree {
public:
    OutlineTree(fz_context* ctx, pdf_document* pdf) : ctx_(ctx), pdf_(pdf) {
        pdf_obj* root = nullptr;
        guarded(ctx, [&] {
            // The catalog is held for the tree's lifetime because ensure_root() and indirect() may
            // have to set its /Outlines.
            catalog_ = pdf_keep_obj(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)));
            root = pdf_dict_get(ctx, catalog_, PDF_NAME(Outlines));
            // An /Outlines that is missing or not a dictionary gives a null root: the tree is then
            // empty, and write() makes a new one.
            root = pdf_is_dict(ctx, root) ? pdf_keep_obj(ctx, root) : nullptr;
        });
        if (root)
            owned_.push_back(root);
        nodes.push_back({root, true, -1, {}});
        // A constructor that throws gets no destructor call, so what was kept so far is dropped
        // here.
        try {
            if (root)
                read(root);
        } catch (...) {
            release();
            throw;
        }
    }

    int entries() const { return int(nodes.size()) - 1; }

    // The node of entry `entry`; throws for one the outline lacks.
    int node_of(int entry) const {
        // Entries count from 0 in reading order and node 0 is the root, so entry 0 is node 1.
        if (entry < 0 || entry >= entries())
            throw Error("il segnalibro non è più nel documento");
        return entry + 1;
    }

    // A node counts as below itself, which is what refuses a move of an entry into itself. The
    // climb ends at the root, whose parent is -1.
    bool is_below(int node, int ancestor) const {
        for (int n = node; n >= 0; n = nodes[size_t(n)].parent)
            if (n == ancestor)
                return true;
        return false;
    }

    // `node` must have a parent, so neither the root nor a node already detached will do. Its
    // children stay with it, and it keeps its place in `nodes`, so other indexes still hold.
    void detach(int node) {
        std::vector<int>& siblings = nodes[size_t(nodes[size_t(node)].parent)].children;
        std::erase(siblings, node);
        nodes[size_t(node)].parent = -1;
    }

    // `node` must be detached first, or two parents would list it. A position that is negative or
    // past the end means last. When moving within one parent, the position counts the siblings
    // left after the detach: A moved to 2 in A, B, C gives B, C, A.
    void attach(int node, int parent, int position) {
        std::vector<int>& siblings = nodes[size_t(parent)].children;
        if (position < 0 || position > int(siblings.size()))
            position = int(siblings.size());
        siblings.insert(siblings.begin() + position, node);
        nodes[size_t(node)].parent = parent;
    }

    // A new item with `title` leading to `page`; its node.
    int make_item(const QString& title, pdf_obj* page) {
        // Encoded outside the guarded block: MuPDF reports errors by longjmp, which would skip the
        // destructor of a QByteArray made inside.
        const QByteArray bytes = detail::encoded_text_string(title);
        pdf_obj* item = nullptr;
        guarded(ctx_, [&] {
            pdf_obj* dict = pdf_new_dict(ctx_, pdf_, 4);
            fz_try(ctx_) {
                pdf_dict_put_drop(ctx_, dict, PDF_NAME(Title),
                                  pdf_new_string(ctx_, bytes.constData(), size_t(bytes.size())));
                // The destination is the array [page /Fit], which shows the whole page. `page`
                // should be a reference, so the array names the page object and does not embed it.
                pdf_obj* dest = pdf_dict_put_array(ctx_, dict, PDF_NAME(Dest), 2);
                pdf_array_push(ctx_, dest, page);
                pdf_array_push(ctx_, dest, PDF_NAME(Fit));
                item = pdf_add_object(ctx_, pdf_, dict);
            }
            // pdf_add_object gives back a reference to the new object, so the local hold on the
            // dictionary is dropped on success and on failure alike.
            fz_always(ctx_) {
                pdf_drop_obj(ctx_, dict);
            }
            fz_catch(ctx_) {
                fz_rethrow(ctx_);
            }
        });
        owned_.push_back(item);
        // The node starts unattached and closed; until attach() places it, write() gives it no
        // links.
        nodes.push_back({item, false, -1, {}});
        return int(nodes.size()) - 1;
    }

    // Writes the tree's links into the items; items no longer in the tree are left to the save's
    // sweep.
    void write() {
        ensure_root();
        // Every item linked to is an object of its own.
        for (size_t i = 1; i < nodes.size(); ++i)
            indirect(nodes[i].item);
        // Visible entries below each node, children before parents.
        std::vector<int> visible(nodes.size(), 0);
        std::vector<int> order;
        // A stack of its own spares a recursion as deep as the outline. `order` gets a parent
        // before its children, so going through it backwards meets the children first.
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (int c : nodes[size_t(n)].children)
                stack.push_back(c);
        }
        for (size_t k = order.size(); k-- > 0;) {
            const int n = order[k];
            // A child counts as one, plus what shows below it if it is open. With A open over two
            // leaves and B closed over one, A has 2, B has 1 and the root (1 + 2) + (1 + 0) = 4.
            for (int c : nodes[size_t(n)].children)
                visible[size_t(n)] += 1 + (nodes[size_t(c)].open ? visible[size_t(c)] : 0);
        }
        for (int n : order) {
            const Node& node = nodes[size_t(n)];
            pdf_obj* item = node.item;
            // /Count is negative for a closed item, its size being what opening it would show: in
            // that example A gets 2, B gets -1 and the root 4. An entry that was a leaf gets its
            // first child while closed, hence -1.
            const int count = n == 0 || node.open ? visible[size_t(n)] : -visible[size_t(n)];
            pdf_obj* first = node.children.empty() ? nullptr : nodes[size_t(node.children.front())].item;
            pdf_obj* last = node.children.empty() ? nullptr : nodes[size_t(node.children.back())].item;
            guarded(ctx_, [&] {
                if (first) {
                    pdf_dict_put(ctx_, item, PDF_NAME(First), first);
                    pdf_dict_put(ctx_, item, PDF_NAME(Last), last);
                    pdf_dict_put_int(ctx_, item, PDF_NAME(Count), count);
                } else {
                    // An item that has lost its last child must lose these keys too, or it would
                    // still lead to the removed one.
                    pdf_dict_del(ctx_, item, PDF_NAME(First));
                    pdf_dict_del(ctx_, item, PDF_NAME(Last));
                    pdf_dict_del(ctx_, item, PDF_NAME(Count));
                }
            });
            for (size_t k = 0; k < node.children.size(); ++k) {
                pdf_obj* child = nodes[size_t(node.children[k])].item;
                pdf_obj* prev = k > 0 ? nodes[size_t(node.children[k - 1])].item : nullptr;
                pdf_obj* next =
                    k + 1 < node.children.size() ? nodes[size_t(node.children[k + 1])].item : nullptr;
                guarded(ctx_, [&] {
                    pdf_dict_put(ctx_, child, PDF_NAME(Parent), item);
                    // Ends of the list have the missing link deleted, not left alone: an item
                    // moved to the front would otherwise keep the /Prev of its old place.
                    if (prev)
                        pdf_dict_put(ctx_, child, PDF_NAME(Prev), prev);
                    else
                        pdf_dict_del(ctx_, child, PDF_NAME(Prev));
                    if (next)
                        pdf_dict_put(ctx_, child, PDF_NAME(Next), next);
                    else
                        pdf_dict_del(ctx_, child, PDF_NAME(Next));
                });
            }
        }
    }

    ~OutlineTree() { release(); }
    OutlineTree(const OutlineTree&) = delete;
    OutlineTree& operator=(const OutlineTree&) = delete;

    // Nodes are appended but not erased, even when detached, so an index stays valid for the
    // tree's lifetime. A reference to an element does not survive make_item().
    std::vector<Node> nodes;

private:
    // The walk of read_outline: each item once, a repeated or unreadable one ends its list.
    void read(pdf_obj* root) {
        pdf_obj* resolved_root = nullptr;
        guarded(ctx_, [&] { resolved_root = pdf_resolve_indirect(ctx_, root); });
        // Starting with the root makes an item that links back to /Outlines count as a repeat.
        std::unordered_set<pdf_obj*> seen{resolved_root};
        // Where to go on once a level is finished: the sibling after the item entered, and the
        // node they both belong to.
        struct Later {
            pdf_obj* next;
            int parent;
        };
        std::vector<Later> later;
        pdf_obj* item = nullptr;
        guarded(ctx_, [&] { item = pdf_dict_get(ctx_, root, PDF_NAME(First)); });
        int parent = 0;
        while (true) {
            // The end of a list resumes the level above. The saved sibling may itself be null, in
            // which case the next turn goes up once more.
            if (!item) {
                if (later.empty())
                    break;
                item = later.back().next;
                parent = later.back().parent;
                later.pop_back();
                continue;
            }
            // Checked when a further item turns up, so an outline of exactly 100000 entries that
            // ends there passes.
            if (entries() >= MAX_ENTRIES)
                throw Error("il sommario ha più di 100000 segnalibri: non si può modificare");
            pdf_obj* resolved = nullptr;
            pdf_obj* child = nullptr;
            pdf_obj* next = nullptr;
            int count = 0;
            bool dict = false;
            bool failed = false;
            // The error is caught for this item alone: its list ends, while the levels waiting in
            // `later` are still read.
            try {
                guarded(ctx_, [&] {
                    resolved = pdf_resolve_indirect(ctx_, item);
                    dict = pdf_is_dict(ctx_, resolved);
                    if (dict) {
                        child = pdf_dict_get(ctx_, resolved, PDF_NAME(First));
                        next = pdf_dict_get(ctx_, resolved, PDF_NAME(Next));
                        count = pdf_dict_get_int(ctx_, resolved, PDF_NAME(Count));
                    }
                });
            } catch (const Error&) {
                failed = true;
            }
            // Compared after resolving, so two references to the same object are recognised as one
            // item.
            if (failed || !dict || !seen.insert(resolved).second) {
                item = nullptr;
                continue;
            }
            // The item as its holder lists it (a reference, so links to it name its object), held
            // while the tree lives: rewriting a holder's links drops what it held.
            pdf_obj* listed = nullptr;
            guarded(ctx_,
                    [&] { listed = pdf_keep_obj(ctx_, pdf_is_indirect(ctx_, item) ? item : resolved); });
            owned_.push_back(listed);
            const int index = int(nodes.size());
            nodes.push_back({listed, count > 0, parent, {}});
            nodes[size_t(parent)].children.push_back(index);
            // Children come before the next sibling, which gives reading order. For A with child
            // A1, followed by B: A is node 1 and B waits with parent 0, A1 is node 2 under 1, then
            // B is node 3 under 0.
            if (child) {
                later.push_back({next, parent});
                parent = index;
                item = child;
            } else {
                item = next;
            }
        }
    }

    // Shared by the destructor and the constructor's error path. pdf_drop_obj accepts null, so a
    // catalog that was not obtained needs no test.
    void release() noexcept {
        for (pdf_obj* item : owned_)
            pdf_drop_obj(ctx_, item);
        owned_.clear();
        pdf_drop_obj(ctx_, catalog_);
        catalog_ = nullptr;
    }

    // The catalog's /Outlines, made when it has none, as an object of its own.
    void ensure_root() {
        if (!nodes[0].item) {
            guarded(ctx_, [&] {
                pdf_obj* dict = pdf_new_dict(ctx_, pdf_, 4);
                fz_try(ctx_) {
                    pdf_dict_put(ctx_, dict, PDF_NAME(Type), PDF_NAME(Outlines));
                    pdf_dict_put_drop(ctx_, catalog_, PDF_NAME(Outlines), pdf_add_object(ctx_, pdf_, dict));
                }
                fz_always(ctx_) {
                    pdf_drop_obj(ctx_, dict);
                }
                fz_catch(ctx_) {
                    fz_rethrow(ctx_);
                }
            });
            // The catalog took over the reference made above, so the node fetches the entry again
            // and keeps a hold of its own, released through owned_.
            guarded(ctx_, [&] {
                nodes[0].item = pdf_keep_obj(ctx_, pdf_dict_get(ctx_, catalog_, PDF_NAME(Outlines)));
            });
            owned_.push_back(nodes[0].item);
        }
        // Matters for an /Outlines found written directly inside the catalog; one just made is a
        // reference already and passes through unchanged.
        indirect(nodes[0].item);
    }

    // `item` as a reference: a direct dictionary becomes an object of its own (its holders then
    // name the copy, since every link is written anew).
    void indirect(pdf_obj*& item) {
        bool direct = false;
        guarded(ctx_, [&] { direct = !pdf_is_indirect(ctx_, item); });
        if (!direct)
            return;
        pdf_obj* made = nullptr;
        guarded(ctx_, [&] { made = pdf_add_object(ctx_, pdf_, item); });
        owned_.push_back(made);
        item = made;
        // `item` refers to the field inside the node, so its address tells whether this is the
        // root. The catalog's link to the root is the one link write() does not set, so it is
        // renewed here.
        if (item && &item == &nodes[0].item)
            guarded(ctx_, [&] { pdf_dict_put(ctx_, catalog_, PDF_NAME(Outlines), made); });
    }

    fz_context* ctx_;
    pdf_document* pdf_;
    pdf_obj* catalog_ = nullptr;
    // Each object here carries one hold, dropped in release(). When indirect() replaces an item,
    // the old one stays listed along with the new.
    std::vector<pdf_obj*> owned_;
};

// The reference to page `index` of `doc`, as its tree lists it.
pdf_obj* page_reference(const Document& doc, int index) {
    // The result is borrowed from the document's list of pages: the caller must not drop it.
    const detail::KeptObjects& pages = detail::kept_pages(doc);
    if (index < 0 || size_t(index) >= pages.size())
        throw Error(QString("la pagina %1 non è nel documento").arg(index + 1).toStdString());
    return pages[size_t(index)];
}

} // namespace

// The tree is read anew for each call, so entry numbers refer to the outline as it is now, not as
// it was before an earlier edit. The arguments are checked before the document is changed, so a
// refused edit leaves it as it was.
void edit_outline(Document& doc, const OutlineEdit& edit) {
    fz_context* ctx = detail::context();
    OutlineTree tree(ctx, detail::pdf_of(doc));
    // A negative parent means the top level, node 0.
    const auto parent_node = [&](int parent) { return parent < 0 ? 0 : tree.node_of(parent); };
    const auto checked_title = [&] {
        const QString title = edit.title.simplified();
        if (title.isEmpty())
            throw Error("il titolo del segnalibro è vuoto");
        return title;
    };
    switch (edit.kind) {
    case OutlineEdit::Kind::Add: {
        const QString title = checked_title();
        // Looked up before make_item() adds a node: with 5 entries the valid numbers are 0 to 4,
        // and afterwards 5 would pass as well and name the new item itself.
        const int parent = parent_node(edit.parent);
        pdf_obj* page = page_reference(doc, edit.page);
        tree.attach(tree.make_item(title, page), parent, edit.position);
        break;
    }
    case OutlineEdit::Kind::Rename: {
        const QString title = checked_title();
        pdf_obj* item = tree.nodes[size_t(tree.node_of(edit.entry))].item;
        const QByteArray bytes = detail::encoded_text_string(title);
        guarded(ctx, [&] {
            pdf_dict_put_drop(ctx, item, PDF_NAME(Title),
                              pdf_new_string(ctx, bytes.constData(), size_t(bytes.size())));
        });
        break;
    }
    case OutlineEdit::Kind::Remove:
        // Entries below the removed one go with it, since write() links what can be reached from
        // the root.
        tree.detach(tree.node_of(edit.entry));
        break;
    case OutlineEdit::Kind::Move: {
        const int node = tree.node_of(edit.entry);
        const int parent = parent_node(edit.parent);
        // Putting a node under its own descendant would cut both off from the root in a loop, so
        // this is refused before anything is detached.
        if (tree.is_below(parent, node))
            throw Error("un segnalibro non può andare sotto se stesso");
        tree.detach(node);
        tree.attach(node, parent, edit.position);
        break;
    }
    }
    tree.write();
}

namespace detail {

// Reads without writing, so the document's outline stays as it is. A count taken before more
// top-level entries are added is the `from` that nests just those.
int top_outline_entries(fz_context* ctx, pdf_document* pdf) {
    const OutlineTree tree(ctx, pdf);
    return int(tree.nodes[0].children.size());
}

void nest_outline_under(fz_context* ctx, pdf_document* pdf, int from, const QString& title, pdf_obj* page) {
    OutlineTree tree(ctx, pdf);
    // A copy, because detach() below erases from the very list being gone through. A `from` past
    // the end, or negative, selects nothing and the heading becomes a leaf. With A, B, C, D and
    // from 2, the result is A, B, heading, with C and D under the heading.
    std::vector<int> moved(tree.nodes[0].children.begin() +
                               std::min<size_t>(size_t(from), tree.nodes[0].children.size()),
                           tree.nodes[0].children.end());
    const int heading = tree.make_item(title, page);
    for (int node : moved) {
        tree.detach(node);
        tree.attach(node, heading, -1);
    }
    // Set before write(), which then gives the heading a positive /Count and adds its visible
    // entries to the root's.
    tree.nodes[size_t(heading)].open = true;
    tree.attach(heading, 0, -1);
    tree.write();
}

} // namespace detail

} // namespace engine
