#pragma once
// Text that could not be saved when the shell ended, kept in the notes data folder until the
// next start offers it back: one JSON file per note in <data>/notes/recovery. The files are
// no notes (not ".md"), so the tree and the search never list them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace note {

struct RecoveredNote {
    std::string path;      // the note the text belongs to
    std::string markdown;  // the text as the file would have held it

    template <class V>
    void fields(V& v) {
        v.required("path", path);
        v.required("markdown", markdown);
    }
};

class NoteRecovery {
public:
    struct Kept {
        std::filesystem::path file;
        RecoveredNote note;
    };

    explicit NoteRecovery(std::filesystem::path dataDir);

    const std::filesystem::path& folder() const { return folder_; }
    // Writes the text to a new recovery file; throws std::system_error when even that fails.
    std::filesystem::path keep(const RecoveredNote& note) const;
    // Every readable recovery file, oldest first.
    std::vector<Kept> pending() const;
    // Once the text is back in a window, or the user let it go.
    void discard(const std::filesystem::path& file) const;

private:
    std::filesystem::path folder_;
};

}  // namespace note
