#pragma once
// The new files of work that writes many at once (a split), made in one hidden staging folder
// beside their targets and renamed together at the end. Stopped or failed, the work returns as
// soon as the names given so far are taken back: the files it wrote are out of the user's sight
// in the staging folder, which goes with them on the cleanup thread, since unlinking thousands of
// files would keep the user waiting.

#include "engine/later_cleanup.h"
#include "engine/replace_file.h"
#include "engine/staging_folder.h"

#include <QString>

#include <memory>
#include <vector>

namespace ops {

struct StagedFiles {
    explicit StagedFiles(const QString& folder) : staging(folder) {}
    // Made in the staging folder, for `target`.
    std::unique_ptr<engine::ReplacementFile> make(const QString& target) const {
        return std::make_unique<engine::ReplacementFile>(target, staging);
    }

    engine::StagingFolder staging;
    // Declared after the folder, so they go before it.
    std::vector<std::unique_ptr<engine::ReplacementFile>> files;
};

// Runs `work` with the staged files of a new staging folder in `folder`. However it ends, the
// files and the folder are then handed to the cleanup thread: stopped, what it wrote goes from
// there; done, the files' second names in the staging folder do (a file that replaced nothing
// takes its name as a second link, so that "Annulla" while they take their names is quick).
template <class Work> auto with_staged_files(const QString& folder, Work&& work) {
    struct HandedOver {
        std::shared_ptr<StagedFiles> staged;
        ~HandedOver() {
            engine::clean_up_later([held = std::move(staged)]() mutable { held.reset(); });
        }
    } handed{std::make_shared<StagedFiles>(folder)};
    return work(*handed.staged);
}

} // namespace ops
