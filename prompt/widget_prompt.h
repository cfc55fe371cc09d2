/*
 * Declares the prompt that shows Qt dialogs. Callers mostly use the short file methods inherited
 * from Prompt, which pick a starting folder and call back into the overrides here that take one.
 * The class adds no state of its own.
 */
#pragma once

#include "prompt/prompt.h"

// The prompt of the real program: the toolkit's static dialogs and message boxes.
class WidgetPrompt : public Prompt {
public:
    using Prompt::existing_folder;
    using Prompt::open_file;
    using Prompt::open_files;
    using Prompt::save_file;
    // Overrides with these four names would hide the base's shorter overloads, so the using
    // declarations above keep both forms callable on a WidgetPrompt.
    QString open_file(QWidget* parent, const QString& caption, const QString& filter,
                      const QString& folder) override;
    QStringList open_files(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& folder) override;
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter, const QString& folder) override;
    QString existing_folder(QWidget* parent, const QString& caption, const QString& folder) override;
    // Default arguments follow the static type: `initial` here, and `current` in item, can be left
    // out only in calls made through Prompt.
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label, bool secret,
                                const QString& initial) override;
    std::optional<int> integer(QWidget* parent, const QString& title, const QString& label, int value,
                               int minimum, int maximum) override;
    std::optional<QColor> color(QWidget* parent, const QString& title, const QColor& initial) override;
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items, int current) override;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    bool replace_files(QWidget* parent, const QString& title, int count) override;
    SaveChoice save_changes(QWidget* parent, const QString& title, const QString& text,
                            const QString& detail) override;
    int run(QDialog& dialog) override;
    // The caller owns the view and ends the display by dropping it.
    std::unique_ptr<ProgressView> progress(QWidget* parent, const QString& title) override;
};
