#pragma once
// Where the program's file dialogs start: in the folder of the user's document on show, else in
// the folder last used by a dialog of the same kind, else in the user's home; never in the
// program's working folder. The folders used are kept between runs (app/app_settings.h).

#include "prompt/prompt.h"

#include <QString>

#include <functional>

class DialogFolders : public FolderMemory {
public:
    // `document` gives the path of the user's document on show (the base document while a work
    // file is current), empty when there is none.
    explicit DialogFolders(std::function<QString()> document) : document_(std::move(document)) {}

    // `kind` names a kind of dialog ("open PDF (*.pdf)", "save PDF (*.pdf)", "folder").
    QString start(const QString& kind) const override;
    // The user went to `folder` in a dialog of `kind`.
    void remember(const QString& kind, const QString& folder) override;

private:
    std::function<QString()> document_;
};
