#include "app/page_pictures.h"

#include "app/main_window.h"
#include "engine/document.h"
#include "view/held_input.h"
#include "view/off_thread.h"

PageRenderer current_page_renderer(MainWindow& window) {
    return [&window](int page_index, QWidget* asking) {
        const DocumentSource source = window.current_source();
        // The dialog is a window of its own: a click in it meanwhile would start a second page.
        const HeldInput held(asking);
        PagePicture picture;
        view::wait_off_thread(&window, [&] {
            const engine::Document doc = source.open();
            picture = overlay::render_page_picture(doc, page_index);
        });
        return picture;
    };
}
