#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace corvanta {

// One language bundle: the string table and images of one library in one language, in place of
// a language resource library ("Kivaro_ENU.dll" becomes the bundle "Kivaro_ENU"). Immutable once
// loaded; share it freely between threads.
//
// Source format (lang/README.md): <name>.txt, UTF-8, one "id<TAB>text" line per string, ids
// 0..65535, with the escapes \n \t \r \\ in the text; blank lines and lines starting with '#' are
// skipped. Images are the files <name>/<id>.<ext> beside it (any format Qt reads: png, bmp, ico).
// A bad line or image (no tab, an id that is no number or too large, a repeated id, bad UTF-8, an
// unknown escape, an unreadable image) is skipped and listed in problems(); it never fails the
// whole bundle.
class LanguageBundle {
public:
    // Loads the bundle of that name from the language folder (resources::languageDirectory()).
    // Null when it cannot be read (no such bundle, unreadable, larger than 64 MiB), with the
    // reason; otherwise reason (if given) is empty, or sums up the problems found.
    static std::shared_ptr<const LanguageBundle> load(const std::string& baseName, std::string* reason = nullptr);
    // The same from an explicit folder.
    static std::shared_ptr<const LanguageBundle> loadFrom(const std::string& directory, const std::string& baseName,
                                                          std::string* reason = nullptr);
    // A bundle made from the text of a bundle file (no images); for tests and checks.
    static std::shared_ptr<const LanguageBundle> fromText(const std::string& name, std::string_view text);

    ~LanguageBundle();
    LanguageBundle(const LanguageBundle&) = delete;
    LanguageBundle& operator=(const LanguageBundle&) = delete;

    const std::string& name() const;
    // The bundle file it was read from (empty for fromText).
    const std::string& filePath() const;

    bool hasString(unsigned int id) const;
    // False when the id is missing (out unchanged).
    bool findString(unsigned int id, std::string& out) const;
    // The string, or "Error Loading String: %d" with the id.
    std::string loadString(unsigned int id) const;
    std::size_t stringCount() const;

    bool hasImage(unsigned int id) const;
    // A null QImage when the id is missing.
    QImage image(unsigned int id) const;
    std::size_t imageCount() const;

    // What was skipped while loading, one text each ("Kivaro_ENU.txt line 12: no tab after the
    // id"); at most 100 are kept, problemCount() counts them all.
    const std::vector<std::string>& problems() const;
    std::size_t problemCount() const;

    struct Impl;

private:
    explicit LanguageBundle(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace corvanta
