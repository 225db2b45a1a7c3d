#!/usr/bin/env bash
# PLMsetup.exe run from outside as an author would: the folder dialog, an installation into D:\Penloom of
# the test prefix, Penloom started through the desktop shortcut, a chapter written, a second installation
# over it (refused while Penloom runs, then done), and the chapter still there. Screenshots at 96 and 144 dpi.
set -uo pipefail
setup_exe=$1
penloom_exe=$2
driver=$3
store_dump=$4
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

title='PLMsetup1.0.1.4安装文件'
base=${PENLOOM_WINE_BASE:-$root/build/wine}
drive_d=$base/drive-d
desktop=$base/home/Desktop
installed=$drive_d/Penloom
work=$(mktemp -d /tmp/plmsetup-e2e-XXXXXX)
same() { cmp -s "$1" "$2"; }
box_is() { [ "$(drive gettext "$title" 1005 | tr -d '\r')" = "$1" ]; }
x_windows_titled() { LC_ALL=zh_CN.UTF-8 xwininfo -root -children 2>/dev/null | grep -cF "\"$1\""; }

start_setup() {
  "$root/scripts/wine-run" "$setup_exe" 2>"$work/setup.log" &
  setup_pid=$!
  check "installer window appears" drive wait "$title" 30000
}

# One installation with the default folder, looked at on the way: the window, the folder dialog
# (cancel, then a folder picked), the count and the completion box.
install_looking() {
  local tag=$1
  start_setup
  snap "$title" "installer-$tag-window"
  # A second start while the first is open leaves the first alone and ends.
  "$root/scripts/wine-run" "$setup_exe" 2>/dev/null
  check "a second installer ends at once with 0 ($tag)" test $? -eq 0
  check "one installer window" test "$(x_windows_titled "$title")" -eq 1
  mkdir -p "$drive_d/Books"
  drive settext "$title" 1005 'D:\Books\Penloom'
  drive click "$title" 自定义目录 &
  local clicker=$!
  check "folder dialog opens ($tag)" drive wait 选择文件夹 20000
  check "folder dialog asks its question" drive has 选择文件夹 '请选择‘Penloom’的安装目录：'
  snap 选择文件夹 "installer-$tag-folder-dialog"
  drive click 选择文件夹 确定
  wait "$clicker"
  check "the folder the dialog opened at, confirmed, gives its Penloom folder" until_ok 5 box_is 'D:\Books\Penloom'
  drive settext "$title" 1005 'E:\Work\Penloom'
  drive click "$title" 自定义目录 &
  clicker=$!
  drive wait 选择文件夹 20000
  drive click 选择文件夹 取消
  wait "$clicker"
  check "cancel gives the default folder" until_ok 5 box_is 'D:\Penloom'
  rmdir "$drive_d/Books"

  drive click "$title" 开始安装 &
  clicker=$!
  check "progress window appears ($tag)" drive wait PLMsetup 20000
  check "count passes 30" until_ok 10 drive has PLMsetup '正在提取Penloom主程序……'
  shot PLMsetup "installer-$tag-progress"
  check "completion box ($tag)" drive wait '信息：' 20000
  check "it says 安装完成" drive has '信息：' 安装完成
  snap '信息：' "installer-$tag-complete"
  drive click '信息：' 确定
  wait "$clicker"
  wait "$setup_pid"
  check "installer ends with 0 after the count ($tag)" test $? -eq 0
}

rm -rf "$installed" "$desktop/Penloom.lnk"
install_looking 96
check "Penloom.exe equals the build" same "$installed/Penloom.exe" "$penloom_exe"
for f in 小说数据/DATA.EDB 小说数据/DATA.edt Inkhall.url index.htm; do
  check "$f equals the payload" same "$installed/$f" "$root/installer/payload/$(basename "$f")"
done
check "shortcut on the desktop" test -f "$desktop/Penloom.lnk"
# The link records its target as text; the shell reads it back in the in-process test.
check "shortcut names the installed program" grep -q 'D:\\Penloom\\Penloom.exe' <(iconv -f UTF-16LE -t UTF-8 "$desktop/Penloom.lnk" 2>/dev/null; strings "$desktop/Penloom.lnk")

rm -rf "$installed" "$desktop/Penloom.lnk"
PENLOOM_DPI=144 install_looking 144
check "installed at 144 dpi too" same "$installed/Penloom.exe" "$penloom_exe"

# ---- The author's journey: start through the shortcut, write, reinstall, the chapter stays ----
"$root/scripts/wine-run" start /unix "$desktop/Penloom.lnk"
check "Penloom starts through the desktop shortcut" drive wait '软件主界面' 30000
check "开始码字 clicked" until_ok 20 drive click '软件主界面' 开始码字
check "writing window opens" drive wait '码字窗口' 20000
name=1001 editor=1007
chapter_name='第一章 装好了'
chapter_keys='    装好以后写下的第一句话。'
drive keys 码字窗口 $name "$chapter_name"
drive keys 码字窗口 $editor "$chapter_keys"
sleep 1

# A second installation while Penloom runs there is refused: nothing replaced, the window stays.
start_setup
drive click "$title" 开始安装 &
clicker=$!
check "installing over a running Penloom is refused" drive wait 警告 20000
check "the refusal says Penloom runs there" drive contains 警告 'Penloom 正在从这个文件夹运行，无法替换其中的 Penloom.exe：'
snap 警告 installer-96-penloom-running
drive click 警告 确定
wait "$clicker"
check "installer window back after the refusal" drive wait "$title" 5000
check "no progress window" drive gone PLMsetup 1000
drive close "$title"
check "closing asks first" drive wait 是否退出安装 20000
snap 是否退出安装 installer-96-close-question
# A second start meanwhile brings the question forward, not the installer window it holds.
drive activate "$title"
"$root/scripts/wine-run" "$setup_exe" 2>/dev/null
check "a second installer ends with the question open" test $? -eq 0
check "a second start brings the question forward" until_ok 5 drive foreground 是否退出安装
drive click 是否退出安装 '否(&N)'
check "the question goes with No" drive gone 是否退出安装 5000
check "No keeps the installer" drive wait "$title" 5000
drive close "$title"
drive wait 是否退出安装 20000
drive click 是否退出安装 '是(&Y)'
wait "$setup_pid"
check "installer ends with 0 after Yes" test $? -eq 0

# Penloom closed as an author does; its chapter is in the store.
drive click 码字窗口 关闭 &
clicker=$!
drive wait '信息：' 20000 && drive click '信息：' 确定
wait "$clicker"
drive close '软件主界面'
drive wait '信息：' 20000 && drive click '信息：' 确定
check "Penloom ends" drive gone '软件主界面' 20000
until_ok 20 test -z "$(pgrep -f 'D:.Penloom.Penloom.exe')"
cp -r "$installed/小说数据" "$work/store-before"
# The chapter written and left behind went into its history: a reinstall must leave that alone too.
check "the session left the chapter's history" test -s "$work/store-before/章节历史.dat"

rm -f "$desktop/Penloom.lnk"
start_setup
drive click "$title" 开始安装 &
clicker=$!
check "reinstall completes" drive wait '信息：' 20000
drive click '信息：' 确定
wait "$clicker"
wait "$setup_pid"
check "installer ends with 0 after the reinstall" test $? -eq 0
for f in "$work"/store-before/*; do
  check "reinstall keeps $(basename "$f") byte for byte" same "$f" "$installed/小说数据/$(basename "$f")"
done
check "no blank store beside it" test "$(ls "$installed/小说数据" | wc -l)" -eq "$(ls "$work/store-before" | wc -l)"
dump=$("$root/scripts/wine-run" "$store_dump" "$installed/小说数据/data.edb" "$work/store")
check "the store opens and is sound" test $? -eq 0
check "the chapter written before is still there" same "$work/store/1.name" <(gbk "$chapter_name")
check "its text too" same "$work/store/1.text" <(gbk "${chapter_keys#    }")
check "the shortcut is back" test -f "$desktop/Penloom.lnk"

# ---- Penloom started from a folder it cannot write: one clear warning at start ----
# Root writes anywhere, so the folder is made read-only by mounting it so, where this machine allows.
# A run cut short must not leave the folder mounted over itself.
trap 'mountpoint -q "$installed" && umount "$installed"' EXIT
if mount --bind "$installed" "$installed" 2>/dev/null; then
  if mount -o remount,ro,bind "$installed" 2>/dev/null; then
    "$root/scripts/wine-run" "$installed/Penloom.exe" 2>"$work/readonly.log" &
    penloom=$!
    check "a read-only program folder is warned of at start" drive wait 警告 30000
    check "the warning says saving is impossible there" drive contains 警告 'Penloom 无法在它所在的文件夹中保存文件'
    snap 警告 penloom-readonly-folder
    drive click 警告 确定
    check "the main window comes up after it" drive wait '软件主界面' 30000
    check "one warning only" drive gone 警告 3000
    drive close '软件主界面'
    # The closing backup cannot be written there either and says so; every box is answered.
    for _ in 1 2 3 4 5; do
      drive wait 警告 3000 && drive click 警告 确定
      drive wait '信息：' 1000 && drive click '信息：' 确定
      drive gone '软件主界面' 1000 && break
    done
    wait "$penloom"
    check "Penloom ends with 0 from the read-only folder" test $? -eq 0
  else
    echo "skipped: read-only folder (this machine cannot remount read-only)"
  fi
  umount "$installed"
else
  echo "skipped: read-only folder (this machine cannot mount)"
fi

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work" "$installed"
echo "$failures failed"
[ "$failures" -eq 0 ]
