#include "app/application.h"

#include "app/command_line.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "app/program_end.h"
#include "app/signal_exit.h"
#include "app/start_document.h"
#include "engine/run_folder.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Groups the program's windows under its own taskbar entry. Looked up at run time, since older
// systems lack the function; any failure is ignored.
void set_app_user_model_id() {
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell)
        return;
    if (auto set_id =
            reinterpret_cast<SetId>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))
        set_id(reinterpret_cast<PCWSTR>(APP_USER_MODEL_ID.utf16()));
}
#endif

} // namespace

void install_font_substitutions() {
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Segoe Script", "Dancing Script");
}

int run_application(int argc, char** argv) {
    // Answered before the application object exists, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<int> answered = answer_command_line(arguments))
        return *answered;
#ifdef _WIN32
    set_app_user_model_id();
#endif
    QApplication app(argc, argv);
    // Before the window, and so before its temporary folder exists.
    end_event_loop_on_signals();
    QApplication::setApplicationName(APP_NAME);
    QApplication::setOrganizationName(ORGANIZATION_NAME);
    // Lets desktops match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName("zelkora-pdf-manager");
    if (QFileInfo::exists(ICON_PATH()))
        QApplication::setWindowIcon(QIcon(ICON_PATH()));
    install_font_substitutions();

    // Before this run's own folder exists: what runs that were killed left behind goes first.
    remove_stale_run_folders();
    int code = 0;
    {
        MainWindow window;
        const QString document = start_document(QApplication::arguments());
        if (!document.isEmpty())
            window.open_at_start(document);
        window.show();
        code = QApplication::exec();
    }
    // The window, and with it the run's temporary folder, is gone.
    return end_background_work(code);
}
