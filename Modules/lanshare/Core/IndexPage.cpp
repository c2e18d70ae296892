/*
 * Builds the HTML a browser is shown: the listing of one shared folder and the PIN form, each
 * joined as a string from fixed style and script pieces plus escaped names. A requested path is
 * first resolved to a real folder, with the root as fallback, and the relative path that results
 * drives both the directory read and the links. Entries pass one filter, get a sort key made ahead
 * of time, and are laid out folders first. Row markup, style rules and scripts depend on each
 * other through class names, ids and link prefixes, so they have to change together. Nothing is
 * kept between calls: the folder is read anew for each listing.
 */
#include "lanshare/Core/IndexPage.h"

#include "lanshare/Core/MimeTypes.h"
#include "lanshare/Core/PercentEncoding.h"

#include "ZentProto/UnicodeText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace lanshare {
namespace {

// What every page starts with; each page adds the rules of its own parts before headEnd.
constexpr std::string_view headStart =
    "<!doctype html><html lang=zh><head><meta charset=utf-8><meta name=viewport "
    "content='width=device-width,initial-scale=1'><title>Karvo · 文件分享</title><style>"
    "*{box-sizing:border-box}"
    "body{font-family:-apple-system,system-ui,sans-serif;max-width:680px;margin:0 auto;padding:24px 18px "
    "48px;color:#1c1c1e;background:#f5f5f7}"
    "header{display:flex;align-items:center;justify-content:space-between;margin-bottom:6px}"
    ".brand{display:flex;align-items:center;gap:10px}"
    ".logo{width:30px;height:30px;border-radius:8px;background:linear-gradient(145deg,#ff8a3d,#ff5e3a);color:#fff;"
    "font-weight:700;font-size:16px;display:flex;align-items:center;justify-content:center;box-shadow:0 2px 6px "
    "rgba(255,94,58,.35)}"
    ".brand b{font-size:17px;font-weight:700}"
    ".btn{display:inline-flex;align-items:center;gap:6px;padding:8px 14px;border-radius:9px;background:#007aff;"
    "color:#fff;text-decoration:none;font-size:14px;font-weight:600;cursor:pointer;border:0}"
    "@media(prefers-color-scheme:dark){body{background:#000;color:#f5f5f7}.btn{background:#0a84ff}}";

// Closes the style element that headStart leaves open, so a rule appended after this would show up
// as text. The body stays open for the page to close.
constexpr std::string_view headEnd =
    "</style></head><body><header><div class=brand><span class=logo>K</span><b>Karvo · "
    "文件分享</b></div></header>";

// The classes here are set in two places: listingPage writes dir, ic, sz, t and p into the rows,
// while extrasScript adds th and pv in the browser.
constexpr std::string_view listingStyle =
    ".path{color:#8e8e93;font-size:13px;margin:2px 0 14px;word-break:break-all}"
    "ul{list-style:none;padding:0;margin:12px 0 0}"
    "li{display:flex;justify-content:space-between;align-items:center;padding:12px "
    "14px;background:#fff;border-radius:10px;margin-bottom:8px;box-shadow:0 1px 3px rgba(0,0,0,.06)}"
    "li a{display:flex;align-items:center;gap:10px;color:#1c1c1e;text-decoration:none;font-weight:500;word-break:"
    "break-all;min-width:0}"
    "li>a:first-child{flex:1 1 auto}"
    "li.dir a{color:#007aff}"
    ".ic{flex:none;font-size:16px;width:20px;text-align:center}"
    ".sz{color:#8e8e93;font-size:13px;margin-left:12px;white-space:nowrap}"
    ".empty{justify-content:center;color:#8e8e93}"
    ".bar{display:flex;gap:8px;flex-wrap:wrap;margin:4px 0}"
    ".btn.alt{background:#e5e5ea;color:#1c1c1e}"
    "li a.pv{flex:none;color:#007aff;font-size:13px;font-weight:400;margin-left:10px}"
    ".th{flex:none;width:40px;height:40px;border-radius:6px;object-fit:cover;background:#e5e5ea}"
    "@media(prefers-color-scheme:dark){li{background:#1c1c1e}li a{color:#f5f5f7}li.dir a,li a.pv{color:#0a84ff}"
    ".btn.alt{background:#2c2c2e;color:#f5f5f7}.th{background:#2c2c2e}}";

// Rules for the rows that uploadScript creates. The full basis of the progress bar wraps it onto a
// line of its own, below the name and the status.
constexpr std::string_view uploadStyle =
    ".up{flex-wrap:wrap;gap:6px}.up .n{flex:1 1 60%;min-width:0;word-break:break-all;font-size:14px}"
    ".up progress{flex:1 1 100%;height:6px;accent-color:#007aff}.up .st{color:#8e8e93;font-size:13px}";

// The minimum height of .msg keeps a line free while there is no message, so the form does not
// move when one appears.
constexpr std::string_view pinStyle =
    "form.pin{display:flex;flex-direction:column;gap:12px;margin-top:28px}form.pin .btn{justify-content:center;padding:12px}"
    "form.pin input{font-size:24px;letter-spacing:8px;text-align:center;padding:12px;border-radius:10px;border:1px "
    "solid #c7c7cc;background:#fff;color:inherit}"
    ".msg{color:#ff3b30;font-size:14px;min-height:1em;margin:0}"
    "@media(prefers-color-scheme:dark){form.pin input{background:#1c1c1e;border-color:#3a3a3c}.msg{color:#ff453a}}";

// The preview links and thumbnails are added here rather than written into every row: the
// rows of a large folder stay as small as they were. A row of class p gets a preview link, one
// of class t a thumbnail in place of its icon as well.
constexpr std::string_view extrasScript =
    "<script>for(const li of document.querySelectorAll('li.p,li.t')){const a=li.firstChild,"
    "path=a.getAttribute('href').slice(3);if(li.className=='t'){const i=document.createElement('img');"
    "i.className='th';i.loading='lazy';i.alt='';i.src='/thumb'+path;a.firstChild.replaceWith(i)}"
    "const v=document.createElement('a');v.className='pv';v.href='/view'+path;v.target='_blank';"
    "v.textContent='预览';li.append(v)}</script>";

// Sends the chosen files one after another, each with its own progress bar; a file over the
// limit is refused here, before any byte goes out.
constexpr std::string_view uploadScript =
    "<script>(()=>{const pick=document.getElementById('pick'),list=document.getElementById('uploads');"
    "const limit=Number(pick.dataset.limit);"
    "function send(f){return new Promise(done=>{const li=document.createElement('li');li.className='up';"
    "const n=document.createElement('span');n.className='n';n.textContent=f.name;"
    "const bar=document.createElement('progress');bar.max=100;bar.value=0;"
    "const st=document.createElement('span');st.className='st';st.textContent='0%';li.append(n,st,bar);list.append(li);"
    "if(limit>0&&f.size>limit){st.textContent='超过大小上限';li.dataset.state='refused';return done()}"
    "const x=new XMLHttpRequest();"
    "x.open('PUT','/up?p='+encodeURIComponent(pick.dataset.p)+'&name='+encodeURIComponent(f.name));"
    "x.upload.onprogress=e=>{if(e.lengthComputable){const p=Math.floor(e.loaded*100/e.total);bar.value=p;"
    "st.textContent=p+'%'}};"
    "x.onload=()=>{const ok=x.status==201;if(ok)bar.value=100;"
    "st.textContent=ok?'已上传为 '+x.responseText:'失败('+x.status+')';li.dataset.state=ok?'done':'failed';done()};"
    "x.onerror=()=>{st.textContent='失败';li.dataset.state='failed';done()};x.send(f)})}"
    "pick.onchange=async()=>{for(const f of pick.files)await send(f);pick.value='';"
    "const again=document.createElement('a');again.href=location.href;again.className='btn alt';"
    "again.textContent='刷新列表';list.append(again)}})()</script>";

// closedir also closes the descriptor under the DIR, which is why readEntries must give up its own
// hold on it.
struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// One row to be. The key is worked out once per entry, since making it inside the sort's
// comparison would normalise the same names over and over.
struct Entry {
    std::string name;
    std::string key;
    std::int64_t size = 0;
    bool link = false;
};

// The root is the empty path, so its children get no leading slash: "" and "a" give "a", while "a"
// and "b" give "a/b".
std::string childPath(const std::string& relPath, const std::string& name) {
    return relPath.empty() ? name : relPath + "/" + name;
}

// The entries of a folder that a listing shows, unsorted: folders and regular files only, no
// hidden names, and a link only when it can be followed without leaving the shared folder
// (what a download would serve).
void readEntries(const SharedFolder& shared, const std::string& relPath, std::vector<Entry>& folders,
                 std::vector<Entry>& files) {
    std::optional<OpenedPath> opened = shared.open(relPath, O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened adds nothing, so its page reads like that of an empty one.
    if (!opened) return;
    std::unique_ptr<DIR, CloseDir> dir(::fdopendir(opened->file.get()));
    // When fdopendir fails it has not taken the descriptor, and opened still closes it on return.
    // Releasing it before this check would leak it.
    if (!dir) return;
    static_cast<void>(opened->file.release());  // the DIR owns it now
    // Looked up relative to the open folder: one short path walk per entry instead of a full one.
    const int at = ::dirfd(dir.get());
    while (const dirent* item = ::readdir(dir.get())) {
        // The "." and ".." that readdir reports are dropped in there too, by the test for a
        // leading dot.
        std::optional<ListedEntry> listed = listedEntry(shared, relPath, at, item->d_name);
        if (!listed) continue;
        Entry entry{listed->name, listingSortKey(listed->name), listed->size, listed->link};
        (listed->folder ? folders : files).push_back(std::move(entry));
    }
}

// Names that differ only in case, such as "A.txt" and "a.txt", have equal keys. The stable sort
// leaves those in the order the directory gave them.
void sortByKey(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

// Bidirectional controls would let a name such as "invoice\u202Efdp.exe" pose as a PDF.
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// Makes text fit for element content and for attributes in double quotes. A single quote passes
// unchanged, so an attribute filled from here must not be delimited by one. Bidirectional controls
// come out as visible codes, and other bytes are copied as they are, even when they are not valid
// UTF-8.
std::string escapeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: {
                // The bidirectional controls are all three-byte UTF-8 sequences (or two for U+061C).
                const unsigned char lead = static_cast<unsigned char>(c);
                // The lead byte alone rules out nearly everything: 0xD8 starts U+0600 to U+063F
                // and 0xE2 starts U+2000 to U+2FFF, the two blocks that hold the controls. A
                // length of 0 means there is nothing to decode.
                const std::size_t length = lead == 0xD8 ? 2 : lead == 0xE2 ? 3 : 0;
                // Checked before the bytes are read: a sequence cut off by the end of the text is
                // not decoded, and its bytes are copied one at a time.
                bool whole = length && i + length <= text.size();
                for (std::size_t k = 1; whole && k < length; ++k)
                    whole = (static_cast<unsigned char>(text[i + k]) & 0xC0u) == 0x80u;
                if (whole) {
                    char32_t code = 0;
                    if (length == 2) code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
                    else code = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
                    if (isBidiControl(code)) {
                        char shownCode[16];
                        std::snprintf(shownCode, sizeof shownCode, "\\u%04X", static_cast<unsigned>(code));
                        out += shownCode;
                        // The loop's own increment steps over the last byte, so only length - 1 is
                        // added here.
                        i += length - 1;
                        break;
                    }
                }
                // Only the lead byte of a longer character is copied here. Its continuation bytes
                // follow in later rounds, where they match no case and have length 0.
                out += c;
            }
        }
    }
    return out;
}

// Units are powers of 1024 and MB is the largest: 1572864 bytes give "1.5 MB" and 5 GiB gives
// "5120.0 MB". Below 1 MiB the value is rounded to whole KB, so 100 bytes read "0 KB".
std::string sizeText(std::int64_t bytes) {
    const double kib = static_cast<double>(bytes) / 1024.0;
    char text[64];
    if (kib >= 1024.0)
        std::snprintf(text, sizeof text, "%.1f MB", kib / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.0f KB", kib);
    return text;
}

namespace {

// Bytes that are not UTF-8 (a name from an older file system) sort as U+FFFD, one for each
// ill-formed sequence.
std::string withReplacementCharacters(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    out.reserve(text.size());
    // There is no step in the loop header because U8_NEXT moves at past the sequence it read,
    // valid or not. It sets c below zero for an ill-formed one.
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
    return out;
}

}  // namespace

// Ill-formed bytes are replaced first, so the two Unicode steps get valid UTF-8. Composing last
// gives an "e" with a combining accent the same key as the single character. The key serves for
// ordering alone; the page shows and links the name as stored.
std::string listingSortKey(std::string_view name) {
    return zent::toNFC(zent::lowerCased(withReplacementCharacters(name)));
}

// A path that does not open as a folder gives the root instead. If the root does not open either,
// the result has an empty relPath and no open handle, so a caller that needs the handle has to
// test it.
ListedFolder listedFolder(const SharedFolder& folder, std::string_view relativePath) {
    const std::string& root = folder.rootPath();
    // O_PATH yields a handle that names the folder but cannot read it, which is why readEntries
    // opens the folder again for itself.
    std::optional<OpenedPath> opened = folder.open(relativePath, O_PATH | O_DIRECTORY);
    if (!opened) opened = folder.open("", O_PATH | O_DIRECTORY);
    ListedFolder listed;
    if (!opened) return listed;
    // With root "/srv/share", a real path of "/srv/share/a/b" is cut to "/a/b" and then to "a/b".
    // With root "/" the cut already takes the slash, hence the test before erasing.
    if (opened->realPath != root) {
        listed.relPath = opened->realPath.substr(root.size());
        if (listed.relPath.starts_with('/')) listed.relPath.erase(0, 1);
    }
    listed.handle = std::move(opened->file);
    return listed;
}

// The temporary ListedFolder lives until the whole return expression is done, so the relPath
// passed by reference stays valid while the page is built.
std::string indexPage(const SharedFolder& folder, std::string_view relativePath, const PageOptions& options) {
    return listingPage(folder, listedFolder(folder, relativePath).relPath, options);
}

bool previewable(std::string_view type) {
    return type.starts_with("image/") || type.starts_with("video/") || type.starts_with("audio/") ||
           type.starts_with("text/") || type == "application/pdf";
}

// Each type accepted here is also previewable. extrasScript relies on that, because it gives a row
// of class t a preview link as well.
bool thumbnailable(std::string_view type) { return type == "image/jpeg" || type == "image/png"; }

// Decides whether one name is listed, and as what. The descriptor at must be the open folder that
// relPath names, since plain entries are looked up through the first and links through the second.
// Hidden names, names that vanished since they were read and links that cannot be opened give
// nullopt.
std::optional<ListedEntry> listedEntry(const SharedFolder& shared, const std::string& relPath, int at, const std::string& name) {
    if (name.starts_with('.')) return std::nullopt;
    struct stat own {};
    // Without AT_SYMLINK_NOFOLLOW a link would look like its target and skip the check through the
    // shared folder below.
    if (::fstatat(at, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    struct stat target = own;
    const bool link = S_ISLNK(own.st_mode);
    if (link) {
        // O_PATH is enough for fstat and needs no read access to the target; it also does not
        // block when the link leads to a FIFO.
        std::optional<OpenedPath> reached = shared.open(childPath(relPath, name), O_PATH);
        if (!reached || ::fstat(reached->file.get(), &target) != 0) return std::nullopt;
    }
    if (S_ISDIR(target.st_mode)) return ListedEntry{name, link, true, 0};
    // The size shown is the entry's own; only a link's differs from its target's.
    if (S_ISREG(target.st_mode)) return ListedEntry{name, link, false, static_cast<std::int64_t>(own.st_size)};
    // Sockets, FIFOs and devices end up here, as do links to them.
    return std::nullopt;
}

// Expects relPath relative to the root with no leading slash, as listedFolder gives it. When
// listed is not null its old content is replaced by the entries in row order, without the row for
// the parent folder.
std::string listingPage(const SharedFolder& folder, const std::string& relPath, const PageOptions& options,
                        std::vector<ListedEntry>* listed) {
    std::string rows;
    if (!relPath.empty()) {
        const std::size_t slash = relPath.rfind('/');
        // The parent of "a/b" is "a". The parent of "a" is the empty path, whose link "/?p=" leads
        // to the root.
        const std::string parent = slash == std::string::npos ? std::string() : relPath.substr(0, slash);
        rows += "<li class=dir><a href=\"/?p=" + encPath(parent) + "\"><span class=ic>↩</span>上级目录</a></li>";
    }
    std::vector<Entry> folders, files;
    readEntries(folder, relPath, folders, files);
    sortByKey(folders);
    sortByKey(files);
    if (listed) {
        listed->clear();
        for (const Entry& entry : folders) listed->push_back({entry.name, entry.link, true, 0});
        for (const Entry& entry : files) listed->push_back({entry.name, entry.link, false, entry.size});
    }
    for (const Entry& entry : folders)
        rows += "<li class=dir><a href=\"/?p=" + encPath(childPath(relPath, entry.name)) + "\"><span class=ic>📁</span>" +
                escapeHTML(entry.name) + "</a></li>";
    bool extras = false;
    for (const Entry& entry : files) {
        const std::string type = mimeType(entry.name);
        const bool thumbnail = options.thumbnails && thumbnailable(type), preview = previewable(type);
        // One row that needs the script is enough to include it; a folder with none is spared it.
        extras |= thumbnail || preview;
        // extrasScript counts on this shape: the link is the first child, the icon is the first
        // thing inside it, and the href starts with "/dl". Cutting those three characters from
        // "/dl/a/b.png" leaves "/a/b.png", which becomes "/view/a/b.png" and "/thumb/a/b.png".
        rows += std::string(thumbnail ? "<li class=t>" : preview ? "<li class=p>" : "<li>") + "<a href=\"/dl/" + encPath(childPath(relPath, entry.name)) +
                "\" download><span class=ic>📄</span>" + escapeHTML(entry.name) + "</a><span class=sz>" +
                sizeText(entry.size) + "</span></li>";
    }
    // Reached in the root alone, because a subfolder has at least the row that leads up.
    if (rows.empty()) rows = "<li class=empty>此文件夹为空</li>";

    std::string page(headStart);
    page += listingStyle;
    if (options.upload) page += uploadStyle;
    page += headEnd;
    if (!relPath.empty()) page += "<p class=path>/" + escapeHTML(relPath) + "</p>";
    page += "<div class=bar><a class=\"btn alt\" id=zip href=\"/zip?p=" + encPath(relPath) + "\" download>下载全部</a>";
    // The input carries the script's settings: data-p is the folder to upload into, and a
    // data-limit of 0 or less turns off the size check in the browser.
    if (options.upload)
        page += "<label class=btn>上传文件<input type=file multiple hidden id=pick data-p=\"" + escapeHTML(relPath) +
                "\" data-limit=\"" + std::to_string(options.uploadLimitBytes) + "\"></label>";
    page += "</div>";
    if (options.upload) page += "<ul id=uploads></ul>";
    page += "<ul>" + rows + "</ul>";
    // Both scripts look up their elements the moment they are parsed, so they must come after the
    // rows, the file input and the uploads list.
    if (extras) page += extrasScript;
    if (options.upload) page += uploadScript;
    page += "</body></html>";
    return page;
}

// The target travels through the form as the hidden field "to", so it comes back along with the
// PIN. An empty message still leaves its paragraph in place.
std::string pinPage(std::string_view target, std::string_view message) {
    std::string page(headStart);
    page += pinStyle;
    page += headEnd;
    page += "<form class=pin method=post action=\"/pin\"><label for=pin>请输入访问 PIN</label>"
            "<input id=pin name=pin type=password inputmode=numeric pattern=\"[0-9]{4,6}\" maxlength=6 "
            "autocomplete=off autofocus required><input type=hidden name=to value=\"" +
            escapeHTML(target) + "\"><p class=msg>" + escapeHTML(message) +
            "</p><button class=btn type=submit>进入</button></form></body></html>";
    return page;
}

}  // namespace lanshare
