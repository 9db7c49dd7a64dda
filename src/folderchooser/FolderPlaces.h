// 目录树的位置 (places of the directory tree): the folders the tree starts
// from. On this system the nine system folders are the user's places of a
// freedesktop desktop:
//
//   我的收藏夹      the folder of the file manager's bookmarks file,
//                   $XDG_CONFIG_HOME/gtk-3.0 (GTK file managers keep their
//                   bookmarks there), else ~/.local/share when it is missing
//   系统字体        $XDG_DATA_HOME/fonts (fontconfig's per-user folder)
//   开始菜单组      $XDG_DATA_HOME/applications
//   程序菜单组      /usr/share/applications
//   启动菜单组      $XDG_CONFIG_HOME/autostart
//   程序数据目录    $XDG_DATA_HOME
//   Windows安装目录 /usr
//   Windows系统目录 /usr/bin
//   临时文件目录    the temporary folder ($TMPDIR, else /tmp)
//
// $XDG_DATA_HOME and $XDG_CONFIG_HOME count only when absolute; otherwise
// ~/.local/share and ~/.config. Every path ends with "/"; without a home
// folder the ones below it are empty.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// A mounted volume shown under "我的电脑".
struct VolumePlace {
    std::u16string label;       // may be empty
    std::u16string mountPoint;  // ends with "/"
    bool holdsRoot = false;     // the volume mounted at "/"
};

struct FolderPlaces {
    std::u16string desktop;    // ends with "/"; empty when unknown
    std::u16string documents;  // ends with "/"; empty when unknown
    std::vector<VolumePlace> volumes;
    std::array<std::u16string, 9> systemFolders;
    std::u16string programFolder;  // ends with "/"
};

// The captions of the nine system-folder rows, in row order.
inline constexpr std::array<std::u16string_view, 9> kSystemFolderCaptions = {
    u"我的收藏夹", u"系统字体", u"开始菜单组", u"程序菜单组", u"启动菜单组",
    u"程序数据目录", u"Windows安装目录", u"Windows系统目录", u"临时文件目录",
};

// The nine folders from the environment (getenv by default); `exists`
// decides between the bookmarks folder and ~/.local/share.
using EnvironmentLookup = std::function<const char*(const char*)>;
std::array<std::u16string, 9> systemFolderPaths(const EnvironmentLookup& getenv,
                                                const std::function<bool(std::u16string_view)>& exists);
std::array<std::u16string, 9> systemFolderPaths();

// True for the kernel's and the desktop's file systems that hold no files
// of the user's (proc, sysfs, cgroup, tmpfs, the desktop's FUSE helpers and
// the like) and for the layers that containers and snap packages mount
// (overlay, squashfs); those are not shown as volumes, except the one
// mounted at "/".
bool isPseudoFileSystem(std::string_view type);

// "label (mount point)", the mount point without its trailing "/" unless
// it is the root.
std::u16string volumeRowText(const VolumePlace& volume);

// The path with exactly one "/" at its end; the empty text stays empty.
std::u16string withFolderSlash(std::u16string_view path);

}  // namespace yunjian
