/*
 * Loads a language bundle: a text file of numbered strings plus an optional folder of pictures
 * named by number, both under one base name in a directory. parseText turns each "id<TAB>text"
 * line into an entry, resolving escapes, and loadImages decodes each picture whose file stem is
 * its id; each rejected line or file is recorded as a problem instead of failing the load.
 * loadFrom checks the name, stats the file once, and hands out a shared bundle from a process-wide
 * cache while the file's and picture folder's stamps are unchanged; otherwise it reads, parses and
 * caches a new bundle. After construction a bundle's Impl is only read, so the accessors take no
 * lock.
 */
#include "LanguageBundle.h"

#include "Resources.h"
#include "text/Utf8.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

namespace corvanta {

namespace fs = std::filesystem;

// Everything a bundle holds; filled only while loading, then owned by the LanguageBundle.
struct LanguageBundle::Impl {
    std::string name;
    std::string filePath;
    std::unordered_map<unsigned int, std::string> strings;
    std::map<unsigned int, QImage> images;
    std::vector<std::string> problems;
    // Counts every problem, while problems keeps only the first 100 texts: a file with 500 bad
    // lines reports 500 and lists 100.
    std::size_t problemCount = 0;

    void problem(std::string text)
    {
        ++problemCount;
        if (problems.size() < 100)
            problems.push_back(std::move(text));
    }
};

namespace {

// Ids are 0..65535 for both strings and pictures.
constexpr unsigned int kMaxId = 65535;
// 64 MiB; larger bundle files are refused before anything is read.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

// True also for an empty line, so parseText skips it before looking at its first character.
bool blankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Quotes at most 24 characters and marks a cut with ...: a 30-character id shows its first 24 and
// then ....
std::string shown(std::string_view s)
{
    return "\"" + std::string(s.substr(0, 24)) + (s.size() > 24 ? "...\"" : "\"");
}

// Splits on \n and drops a trailing \r, so both line ends work; blank and '#' lines are skipped
// but still counted, so messages give the line number as an editor shows it.
void parseText(LanguageBundle::Impl& impl, std::string_view text, const std::string& label)
{
    // Drops this three-byte prefix when the text starts with it, so it does not become part of the
    // first id.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Line of the first accepted occurrence of each id, quoted in the repeat message.
    std::unordered_map<unsigned int, std::size_t> firstLine;
    std::size_t pos = 0, lineNo = 0;
    // <= so a last line without \n is still read; pos becomes size+1 after it, which ends the
    // loop. A text ending in \n yields one more empty line, which is skipped.
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (blankLine(line) || line.front() == '#')
            continue;
        const std::string where = label + " line " + std::to_string(lineNo) + ": ";
        // Checked before the tab split, so a bad byte anywhere rejects the whole line.
        if (!text::isValidUtf8(line)) {
            impl.problem(where + "not valid UTF-8");
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            impl.problem(where + "no tab after the id");
            continue;
        }
        const std::string_view idText = line.substr(0, tab);
        if (idText.empty()) {
            impl.problem(where + "no id before the tab");
            continue;
        }
        // Digits only: a sign, blank or hex prefix is rejected, so " 12" and "+3" fail; leading
        // zeros are fine, "007" is id 7.
        if (!std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            impl.problem(where + "the id " + shown(idText) + " is not a number");
            continue;
        }
        unsigned long long id = 0;
        bool tooLarge = false;
        // Stops as soon as the value passes 65535, so a long digit run cannot overflow: "65536"
        // reaches 65536 and is refused, "99999999999999999999" stops at 99999.
        for (char c : idText) {
            id = id * 10 + static_cast<unsigned>(c - '0');
            if (id > kMaxId) {
                tooLarge = true;
                break;
            }
        }
        if (tooLarge) {
            impl.problem(where + "the id " + shown(idText) + " is out of range (0..65535)");
            continue;
        }
        std::string value;
        // Everything after the first tab is the text, so later tabs are kept literally; an empty
        // text is allowed.
        const std::string_view raw = line.substr(tab + 1);
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                value += raw[i];
                continue;
            }
            // A lone backslash at the very end is kept as a backslash.
            if (i + 1 == raw.size()) {
                impl.problem(where + "a backslash ends the text (kept)");
                value += '\\';
                continue;
            }
            switch (raw[++i]) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\\':
                value += '\\';
                break;
            default:
                // An unknown escape such as \x keeps both characters, so the text holds \x.
                impl.problem(where + "unknown escape \\" + std::string(1, raw[i]) + " (kept as it is)");
                value += '\\';
                value += raw[i];
            }
        }
        // Repeats are checked only after the text parsed; a repeat is reported with the first
        // line's number and dropped, so the first occurrence wins.
        const auto [it, inserted] = firstLine.emplace(static_cast<unsigned int>(id), lineNo);
        if (!inserted) {
            impl.problem(where + "id " + std::to_string(id) + " repeats line " + std::to_string(it->second) +
                         " (the first is kept)");
            continue;
        }
        impl.strings.emplace(static_cast<unsigned int>(id), std::move(value));
    }
}

// A missing picture folder is not a problem: a bundle may have no pictures.
void loadImages(LanguageBundle::Impl& impl, const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    std::vector<fs::path> files;
    // Listing stops at the first error; files found before it are still loaded.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    if (ec)
        impl.problem(folder.filename().string() + ": cannot list the images: " + ec.message());
    // Sorted so the loading order, and so which of two files with one id wins, is the same on
    // every run: 12.bmp comes before 12.png.
    std::sort(files.begin(), files.end());
    std::map<unsigned int, std::string> seen;
    for (const fs::path& file : files) {
        const std::string label = folder.filename().string() + "/" + file.filename().string();
        // Folders and other entries that are not regular files are reported and skipped.
        if (!fs::is_regular_file(file, ec)) {
            impl.problem(label + ": not an image file");
            continue;
        }
        const std::string stem = file.stem().string();
        unsigned long long id = 0;
        // At most five characters keeps the id below 100000 with no overflow; "70000" has five
        // digits but is then refused as above 65535.
        bool ok = !stem.empty() && stem.size() <= 5;
        // ok turns false at the first non-digit, and the id built from the remaining characters is
        // then ignored.
        for (char c : stem)
            ok = ok && c >= '0' && c <= '9', id = id * 10 + static_cast<unsigned>(c - '0');
        if (!ok || id > kMaxId) {
            impl.problem(label + ": an image is named by its id (0..65535)");
            continue;
        }
        // An id already taken by an earlier file in sorted order keeps that file; the later one is
        // reported and skipped.
        if (const auto it = seen.find(static_cast<unsigned int>(id)); it != seen.end()) {
            impl.problem(label + ": id " + std::to_string(id) + " also has " + it->second + " (that one is kept)");
            continue;
        }
        QImageReader reader(QString::fromStdString(file.string()));
        QImage image = reader.read();
        // An unreadable file is reported with Qt's error text and does not claim its id, so a
        // later file with the same id can still load.
        if (image.isNull()) {
            impl.problem(label + ": cannot read the image: " + reader.errorString().toStdString());
            continue;
        }
        seen.emplace(static_cast<unsigned int>(id), file.filename().string());
        impl.images.emplace(static_cast<unsigned int>(id), std::move(image));
    }
}

// What a loaded bundle was read from: the bundle file and its picture folder as the file system
// describes them. Rewriting the file, or adding, removing or renaming pictures, changes it; a
// picture rewritten in place under the same name does not.
struct BundleStamp {
    // One stat result: device and inode tell a replaced file apart, while size, modification and
    // status-change times, to the nanosecond, tell a rewritten one.
    struct File {
        dev_t device = 0;
        ino_t inode = 0;
        off_t bytes = 0;
        timespec written{};
        timespec changed{};
        bool operator==(const File& o) const {
            return device == o.device && inode == o.inode && bytes == o.bytes && written.tv_sec == o.written.tv_sec &&
                   written.tv_nsec == o.written.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
                   changed.tv_nsec == o.changed.tv_nsec;
        }
    };
    File file;
    File images; // all zero without a picture folder
    bool operator==(const BundleStamp&) const = default;
};

// Copies the POSIX timespec fields st_mtim and st_ctim to keep nanosecond times.
BundleStamp::File stampOf(const struct stat& st) {
    BundleStamp::File f;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.bytes = st.st_size;
    f.written = st.st_mtim;
    f.changed = st.st_ctim;
    return f;
}

BundleStamp::File fileStamp(const fs::path& path) {
    struct stat st {};
    // A failed stat gives the all-zero stamp, so a picture folder that appears or vanishes changes
    // the bundle's stamp.
    return ::stat(path.c_str(), &st) == 0 ? stampOf(st) : BundleStamp::File{};
}

// One cache entry: the stamp the bundle was loaded under, the bundle, and the problem summary to
// hand back with it.
struct CachedBundle {
    BundleStamp stamp;
    std::shared_ptr<const LanguageBundle> bundle;
    std::string reason;
};

// Function-local statics, built once on first use, so the mutex and cache exist whenever loadFrom
// runs.
std::mutex& bundleCacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// By bundle file path; bundles are immutable, so one loaded bundle is shared by every asker.
std::unordered_map<std::string, CachedBundle>& bundleCache() {
    static std::unordered_map<std::string, CachedBundle> cache;
    return cache;
}

} // namespace

// Takes ownership of the Impl that the load code filled.
LanguageBundle::LanguageBundle(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
LanguageBundle::~LanguageBundle() = default;

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::string& baseName, std::string* reason)
{
    // Same as loadFrom in the directory resources::languageDirectory() gives.
    return loadFrom(resources::languageDirectory(), baseName, reason);
}

std::shared_ptr<const LanguageBundle> LanguageBundle::loadFrom(const std::string& directory,
                                                               const std::string& baseName, std::string* reason)
{
    // Each failure sets reason, if given, and returns null; failures are not cached, so the next
    // call tries again.
    auto failWith = [reason](std::string text) -> std::shared_ptr<const LanguageBundle> {
        if (reason)
            *reason = std::move(text);
        return nullptr;
    };
    if (baseName.empty() || baseName == "." || baseName == ".." ||
        baseName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return failWith("\"" + baseName + "\" is not a bundle name");
    const fs::path folder(directory);
    const fs::path file = folder / (baseName + ".txt");
    // One look at the file tells whether it is there, what it is, its size and its stamp: the
    // device manager asks for a bundle at every string it shows.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return failWith("no language bundle " + baseName + " in " + directory);
    if (!S_ISREG(st.st_mode))
        return failWith(file.string() + " is not a file");
    // The size from the same stat sets both the limit check and, below, how many bytes are read.
    const auto bytes = static_cast<std::uintmax_t>(st.st_size);
    if (bytes > kMaxFileBytes)
        return failWith(file.string() + " is larger than 64 MiB");

    // A bundle is read once per process while its file and image folder stay as they were: the
    // device manager asks for its texts at every device it adds and every string it shows, and a
    // load parses the whole file and decodes every picture.
    const BundleStamp stamp{stampOf(st), fileStamp(folder / baseName)};
    // The cache key is the full file path, so one base name in two directories gets two entries.
    const std::string key = file.string();
    {
        // The lock covers only the lookup; parsing below runs unlocked, so two callers that miss
        // together both parse, and the later insert replaces the earlier entry.
        const std::lock_guard<std::mutex> hold(bundleCacheMutex());
        const auto it = bundleCache().find(key);
        // A hit needs the same path and an equal stamp; it returns the shared bundle with the
        // summary saved for it, so reason matches what the first load reported.
        if (it != bundleCache().end() && it->second.stamp == stamp) {
            if (reason)
                *reason = it->second.reason;
            return it->second.bundle;
        }
    }

    std::ifstream in(file, std::ios::binary);
    // Exactly the stat size is read; if fewer bytes arrive, read fails and so does the load.
    std::string text(static_cast<std::size_t>(bytes), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(bytes)))
        return failWith("cannot read " + file.string());

    auto impl = std::make_unique<Impl>();
    impl->name = baseName;
    impl->filePath = file.string();
    parseText(*impl, text, baseName + ".txt");
    loadImages(*impl, folder / baseName);
    std::string summary;
    if (impl->problemCount > 0)
        summary = baseName + ": " + std::to_string(impl->problemCount) +
                  (impl->problemCount == 1 ? " problem: " : " problems, the first: ") + impl->problems.front();
    // reason is set even to an empty summary, so a caller's old text is cleared.
    if (reason)
        *reason = summary;
    std::shared_ptr<const LanguageBundle> bundle(new LanguageBundle(std::move(impl)));
    const std::lock_guard<std::mutex> hold(bundleCacheMutex());
    // Replaces any older entry for this path, so a changed file's old bundle leaves the cache;
    // callers still holding it keep it alive.
    bundleCache()[key] = CachedBundle{stamp, bundle, std::move(summary)};
    return bundle;
}

std::shared_ptr<const LanguageBundle> LanguageBundle::fromText(const std::string& name, std::string_view text)
{
    // Parses the given text only: no file path, no pictures and no cache entry; problem messages
    // name the lines as name.txt.
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    parseText(*impl, text, name + ".txt");
    return std::shared_ptr<const LanguageBundle>(new LanguageBundle(std::move(impl)));
}

const std::string& LanguageBundle::name() const
{
    return m_impl->name;
}
const std::string& LanguageBundle::filePath() const
{
    return m_impl->filePath;
}
bool LanguageBundle::hasString(unsigned int id) const
{
    return m_impl->strings.count(id) != 0;
}

bool LanguageBundle::findString(unsigned int id, std::string& out) const
{
    const auto it = m_impl->strings.find(id);
    if (it == m_impl->strings.end())
        return false;
    out = it->second;
    return true;
}

// Unlike findString it always returns text: a missing id gives whatever
// resources::errorLoadingString makes for it.
std::string LanguageBundle::loadString(unsigned int id) const
{
    const auto it = m_impl->strings.find(id);
    return it != m_impl->strings.end() ? it->second : resources::errorLoadingString(id);
}

std::size_t LanguageBundle::stringCount() const
{
    return m_impl->strings.size();
}
bool LanguageBundle::hasImage(unsigned int id) const
{
    return m_impl->images.count(id) != 0;
}

QImage LanguageBundle::image(unsigned int id) const
{
    const auto it = m_impl->images.find(id);
    // An unknown id gives a null QImage, which a caller tells apart with isNull().
    return it != m_impl->images.end() ? it->second : QImage();
}

std::size_t LanguageBundle::imageCount() const
{
    return m_impl->images.size();
}
// At most the first 100 problem texts; problemCount has the full number.
const std::vector<std::string>& LanguageBundle::problems() const
{
    return m_impl->problems;
}
std::size_t LanguageBundle::problemCount() const
{
    return m_impl->problemCount;
}

} // namespace corvanta
