/*
 * Keeps the replacement opener in one function-local static; while that is empty, addresses go to
 * QDesktopServices, otherwise the replacement's own result is returned.
 */
#include "app/external_links.h"

#include <QDesktopServices>

namespace {

std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> replaced;
    return replaced;
}

} // namespace

bool open_external_address(const QUrl& address) {
    if (opener())
        return opener()(address);
    return QDesktopServices::openUrl(address);
}

void set_external_opener(std::function<bool(const QUrl&)> replacement) {
    opener() = std::move(replacement);
}
