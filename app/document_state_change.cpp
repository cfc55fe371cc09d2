/*
 * Rolls back five fields of the window on any exit from the caller's scope, exceptions included,
 * unless commit() came first. Only the fields return; nothing is shown again here.
 */
#include "app/document_state_change.h"

#include "app/main_window.h"

DocumentStateChange::DocumentStateChange(MainWindow& window)
    : window_(window), current_(window.current_pdf), original_(window.original_pdf), dirty_(window.dirty),
      identity_(window.current_identity), password_(window.password_.copy()) {}

DocumentStateChange::~DocumentStateChange() {
    if (!committed_) {
        window_.current_pdf = current_;
        window_.original_pdf = original_;
        window_.dirty = dirty_;
        window_.current_identity = identity_;
        window_.password_ = std::move(password_);
    }
}
