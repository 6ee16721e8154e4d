/*
 * Checks an FTP server for a newer version. It logs in with libcurl, checks that the remote
 * version script is there, and downloads it into a temporary folder within a size limit. It then
 * reads the DriverVer line of the script's [Version] section and compares it with the version of
 * the given program file. A small character reader does the INF-style parsing: FindInfKeyLine
 * scans tokens until it meets the bracketed section name, and ReadInfLine then returns that
 * section's lines. Progress steps and errors go to the report object. The result is 1 with the
 * server's version when that version is newer; otherwise it is 0.
 */
#include "shell/UpdateCheck.h"

#include "shell/VersionInfo.h"
#include "text/AsciiText.h"

#include <QDir>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

namespace corvanta::shell {

namespace {

// A reader of a text one character at a time, with one step back.
class CharReader {
public:
    // Only a view of the text is kept, so the text must outlive the reader.
    explicit CharReader(std::string_view text) : m_text(text) {}
    // Bytes are returned as unsigned char values, so a byte of 0xFF is not mistaken for EOF.
    int get() { return m_at < m_text.size() ? static_cast<unsigned char>(m_text[m_at++]) : EOF; }
    // At the start of the text this does nothing.
    void back() {
        if (m_at > 0)
            --m_at;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

bool isTokenChar(int c) {
    // Brackets count as token characters, so "[Version]" is read as one token.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '[' ||
           c == ']' || c == '_';
}

void skipLine(CharReader& in) {
    // This consumes the line break as well.
    for (int c = in.get(); c != EOF && c != '\n'; c = in.get()) {
    }
}

// The next line of the current section: spaces outside quotes dropped (they still make the line
// count as not empty), quotes kept, ';' starts a comment, empty lines skipped; a '[' (the next
// section) or the end of the file ends the section.
std::string ReadInfLine(CharReader& in) {
    std::string line;
    bool content = false;
    bool quoted = false;
    for (;;) {
        const int c = in.get();
        // At the end of the text, a line with content is returned even without a trailing line
        // break.
        if (c == EOF)
            return content ? line : std::string(); // a last line without its line break still counts
        // The '[' is pushed back for the caller, and any partial line is dropped. A '[' anywhere,
        // even inside quotes, ends the section.
        if (c == '[') {
            in.back();
            return {};
        }
        if (c == ';') {
            skipLine(in);
            if (content)
                return line;
            continue;
        }
        // '\r' is handled like '\n', so a CRLF ending never gives an extra line.
        if (c == '\n' || c == '\r') {
            if (content)
                return line;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        // An unquoted space marks content but is not stored. For example, "DriverVer = x,1.2.3"
        // comes back as "DriverVer=x,1.2.3", and a line of spaces only comes back empty, which
        // FindInfKeyLine takes as the end of the section.
        if (c == ' ' && !quoted) {
            content = true;
            continue;
        }
        line += static_cast<char>(c);
        content = true;
    }
}

std::string FindInfKeyLine(CharReader& in, std::string_view section, std::string_view key) {
    std::string token;
    const auto tokenEnded = [&]() -> std::optional<std::string> {
        // With an empty section, the first bracketed token is returned. With an empty key, the
        // first line of the section is returned. The key matches, in any case, at the start of a
        // line. Once the section is found, a missing key gives an empty string; no later section
        // is searched.
        if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
            if (section.empty())
                return token;
            if (ascii::equalsNoCase(token, section)) {
                for (;;) {
                    const std::string line = ReadInfLine(in);
                    if (line.empty())
                        return std::string();
                    if (key.empty() || (line.size() >= key.size() &&
                                        ascii::equalsNoCase(std::string_view(line).substr(0, key.size()), key)))
                        return line;
                }
            }
        }
        token.clear();
        return std::nullopt;
    };
    for (;;) {
        const int c = in.get();
        if (c == EOF) {
            // At the end of the text, the last token is still checked.
            if (auto result = tokenEnded())
                return *result;
            return {};
        }
        if (isTokenChar(c)) {
            token += static_cast<char>(c);
            continue;
        }
        // Any other character ends the token. A token that is not the section is dropped, and ';'
        // skips a comment line.
        if (auto result = tokenEnded())
            return *result;
        if (c == ';')
            skipLine(in);
    }
}

// libcurl is set up once for the process.
void initCurl() {
    static std::once_flag once;
    // call_once runs the global init a single time, even when checks run at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    // Through unique_ptr, the handle is cleaned up on every return path.
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Download {
    std::FILE* file = nullptr;
    // This is the count of bytes accepted so far, checked against MaxVersionFileBytes.
    long written = 0;
};

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    // libcurl treats a returned count that differs from the one it gave as an error. Passing the
    // limit therefore ends the transfer, and so does a short fwrite.
    if (download->written + static_cast<long>(bytes) > MaxVersionFileBytes)
        return 0; // aborts the transfer
    download->written += static_cast<long>(bytes);
    return std::fwrite(data, 1, bytes, download->file);
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    // Drops the data of the login and existence requests.
    return size * count;
}

} // namespace

std::string ReadInfDriverVerFromText(std::string_view text) {
    CharReader in(text);
    const std::string line = FindInfKeyLine(in, "[Version]", "DriverVer");
    const std::size_t comma = line.find(',');
    // The value after the first comma is used: "DriverVer=x,1.2.3" gives "1.2.3". With no comma
    // the whole line, key included, is kept; a missing key gives an empty string.
    std::string version = comma == std::string::npos ? line : line.substr(comma + 1);
    if (version.size() > VersionTextMax)
        version.resize(VersionTextMax);
    return version;
}

std::string ReadInfDriverVer(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return {};
    std::string text;
    char block[4096];
    // The last, partial block fails read() but still has a gcount. Reading stops after the first
    // block that pushes the text past the limit, so the text can hold up to one block more than
    // the limit.
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(file.gcount()));
        if (text.size() > static_cast<std::size_t>(MaxVersionFileBytes))
            break;
    }
    return ReadInfDriverVerFromText(text);
}

bool IsValidServerSetting(const std::string& server) {
    // A host name, or a bracketed literal of hex digits, ':' and '.', may be followed by ':' and 1
    // to 5 digits. Only the port's length is checked, not its value. For example, "[::1]:21"
    // passes, while "host:", "[]" and "-x" fail.
    if (server.empty() || server.size() > 255)
        return false;
    std::string_view host = server;
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close < 2)
            return false;
        for (char c : host.substr(1, close - 1))
            if (!(ascii::isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
        host.remove_prefix(close + 1);
        if (host.empty())
            return true;
        if (host.front() != ':')
            return false;
    } else {
        const std::size_t colon = host.find(':');
        const std::string_view name = host.substr(0, colon);
        if (name.empty() || name.front() == '-' || name.front() == '.')
            return false;
        for (char c : name)
            if (!(ascii::isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-'))
                return false;
        if (colon == std::string_view::npos)
            return true;
        // The view keeps the colon, so the port is read after it. A second colon, as in "h:21:22",
        // fails the digit check.
        host.remove_prefix(colon);
    }
    const std::string_view port = host.substr(1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!ascii::isDigit(c))
            return false;
    return true;
}

int CheckForUpdate(const UpdateCheckSettings& settings, std::string& version, UpdateCheckReport& report,
                   const std::string& ownProgram) {
    // The progress steps are 0, 20, 40, 60, 80 and 100.
    report.progress(0, "Please Wait..");
    report.progress(20, "Connect ....");
    version.clear();

    initCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        report.errorBox(NoInternetSession);
        return 0;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // This keeps libcurl from using signals for its timeouts, which a multithreaded program needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // These limits are 20 s to connect, 30 s for each server response, and 120 s for each whole
    // request.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    // The credentials travel as options, never inside an address that could be shown.
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    // Bodies are dropped until the download sets its own write function.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);

    // Connect and log in: the server's top folder, without a transfer.
    if (!IsValidServerSetting(settings.server)) {
        report.connectionErrorBox("The update server \"" + settings.server + "\" is not a host name.");
        report.errorBox(NoFtpConnection);
        return 0;
    }
    const std::string base = "ftp://" + settings.server + "/";
    curl_easy_setopt(c, CURLOPT_URL, base.c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        // libcurl's own error text is preferred; the generic text for the code is used only when
        // that text is empty.
        report.connectionErrorBox(errorText[0] ? errorText : curl_easy_strerror(result));
        report.errorBox(NoFtpConnection);
        return 0;
    }
    report.progress(40, "Connect OK....");

    // Find the script on the server (the same connection, logged in).
    const std::string remote = base + settings.remoteFile;
    curl_easy_setopt(c, CURLOPT_URL, remote.c_str());
    // A failure of this request is reported as a missing version file, before any local folder or
    // file is made.
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        report.errorBox(VersionFileMissing);
        return 0;
    }
    report.progress(60, "Get  Version ....");

    // Into a temporary file of a folder only this user can enter; gone when the check ends.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/corvanta-update-XXXXXX"));
    if (!folder.isValid()) {
        report.errorBox(VersionFileMissing);
        return 0;
    }
    const std::string local = folder.filePath(QString::fromStdString(settings.remoteFile)).toStdString();
    Download download;
    download.file = std::fopen(local.c_str(), "wb");
    if (!download.file) {
        report.errorBox(VersionFileMissing);
        return 0;
    }
    // The options are reset for a real transfer. MAXFILESIZE lets libcurl refuse a file whose
    // announced size is too large, and writeToFile enforces the same limit on the bytes that
    // actually arrive.
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE, MaxVersionFileBytes);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    result = curl_easy_perform(c);
    // The file is closed on every path before the result is checked, and a failed close counts as
    // a failure.
    const bool closed = std::fclose(download.file) == 0;
    if (result != CURLE_OK || !closed) {
        report.errorBox(VersionFileMissing);
        return 0;
    }

    const std::string serverVersion = ReadInfDriverVer(local);
    // The file is removed at once; the folder goes when QTemporaryDir is destroyed.
    std::remove(local.c_str());
    report.progress(80, "Compare ....");
    const std::string ownVersion = ownProgram.empty() ? std::string() : ReadFileVersionString(ownProgram);
    // Without a program path there is nothing to compare, and the result is 0. Only a compare
    // result of 1 reports an update.
    if (!ownProgram.empty() && CompareVersionStrings(serverVersion, ownVersion) == 1) {
        version = serverVersion;
        return 1;
    }
    // The 100 step is reported only on this path, not when an update is found.
    version = ownVersion.substr(0, VersionTextMax);
    report.progress(100, "Finish ....");
    return 0;
}

} // namespace corvanta::shell
