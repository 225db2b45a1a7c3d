#!/usr/bin/env bash
# The novel-settings page and the research browser of the real Penloom.exe, at 96 and 144 dpi, from the
# start page as an author goes: the form filled in and exported (the file read back byte for byte), an
# export after the outline folder was deleted, a search typed into the address box; with screenshots.
set -uo pipefail
exe=$1
driver=$2
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-pages-XXXXXX)
main=软件主界面
placeholder=输入网址或者指定关键词

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$work/penloom-$dpi.log" 2>&1 &
  pid=$!
  main_window_appears "($dpi dpi)" "$dir" "$pid" "$work/penloom-$dpi.log" || continue

  # ---- Page 1: the form, filled in as typed, exported ----
  check "大纲 shows the novel-settings page" until_ok 20 drive click $main 大纲
  check "page 1 shown" test "$(drive page $main | tr -d '\r')" = 1
  drive keys $main after:小说名称： '长夜行' '' fast
  drive keys $main after:小说类型： '玄幻' '' fast
  drive keys $main after:小说风格： '冷峻 克制' '' fast
  drive keys $main after:所在年代： '架空·大晟二十年' '' fast
  drive settext $main after:地理环境： '江南水乡，运河贯城。\n北境苦寒，终年积雪。'
  drive settext $main after:小说简介： '一个更夫在长夜里守着一座城。\n他等的人始终没有回来。'
  drive settext $main after:起因： '一封没有落款的信。'
  drive settext $main after:经过： '他沿着运河北上，\n一路打听写信的人。'
  drive settext $main after:结果： '信是他自己十年前写的。'
  snap $main "pages-settings-${dpi}dpi"

  drive click $main 导出小说设定 &
  clicker=$!
  check "export confirms ($dpi dpi)" drive wait '信息：' 20000
  check "the confirmation says where the file is" drive has '信息：' '小说设定.txt已生成在“小说大纲”目录下！'
  snap '信息：' "pages-exported-${dpi}dpi"
  check "信息： answered" until_ok 20 drive click '信息：' 确定
  wait "$clicker"
  {
    gbk '小说名称:长夜行'; printf '\r\n'
    gbk '小说类型：玄幻'; printf '\r\n'
    gbk '小说风格：冷峻 克制'; printf '\r\n'
    gbk '所在年代：架空·大晟二十年'; printf '\r\n'
    gbk '地理环境：江南水乡，运河贯城。'; printf '\r\n'; gbk '北境苦寒，终年积雪。'; printf '\r\n'
    gbk '小说简介：一个更夫在长夜里守着一座城。'; printf '\r\n'; gbk '他等的人始终没有回来。'; printf '\r\n\r\n'
    gbk '小说起因、经过和结果设定：'; printf '\r\n'
    gbk '起因：一封没有落款的信。'; printf '\r\n'
    gbk '经过：他沿着运河北上，'; printf '\r\n'; gbk '一路打听写信的人。'; printf '\r\n'
    gbk '结果：信是他自己十年前写的。'
  } >"$work/expected.txt"
  check "小说设定.txt holds the form byte for byte ($dpi dpi)" cmp -s "$dir/小说大纲/小说设定.txt" "$work/expected.txt"
  check "nothing else in 小说大纲" test "$(cd "$dir/小说大纲" && LC_ALL=C ls -A)" = 小说设定.txt

  # The folder deleted while the program runs: a warning, never the confirmation, and the form kept.
  rm -rf "$dir/小说大纲"
  drive click $main 导出小说设定 &
  clicker=$!
  check "export without its folder warns ($dpi dpi)" drive wait 警告 20000
  check "no confirmation with the warning" drive gone '信息：' 100
  snap 警告 "pages-export-failed-${dpi}dpi"
  check "警告 answered" until_ok 20 drive click 警告 确定
  wait "$clicker"
  check "no folder or file made behind the author's back" test ! -e "$dir/小说大纲"
  check "the form keeps the title" test "$(drive gettext $main after:小说名称： | tr -d '\r')" = 长夜行

  # ---- Page 3: a search typed into the address box ----
  # A loaded machine can keep the window from answering the search for its controls: found, then clicked.
  check "搜索 clicked" until_ok 20 drive click $main 搜索
  check "page 3 shown" test "$(drive page $main | tr -d '\r')" = 3
  check "the browser starts on the forum's board" \
    test "$(drive address $main | tr -d '\r')" = 'http://bbs.inkhall.example/forum.php?mod=forumdisplay&fid=66'
  snap $main "pages-browser-start-${dpi}dpi"
  box=$(drive id $main showing:$placeholder | tr -d '\r')
  check "the address box shows its placeholder" test -n "$box"
  drive clickin $main "$box"
  check "clicking into the box takes the placeholder away" test -z "$(drive gettext $main "$box" | tr -d '\r')"
  drive keys $main "$box" '长城' '' fast
  drive enter $main "$box"
  check "Enter opens the typed text" test "$(drive address $main | tr -d '\r')" = 'http://长城'
  check "百度百科搜索 clicked" until_ok 20 drive click $main 百度百科搜索
  check "百度百科搜索 searches the encyclopedia for it" \
    test "$(drive address $main | tr -d '\r')" = 'http://baike.baidu.com/search/word?word=长城&pic=1&sug=1&enc=GBK'
  check "the box still holds what was typed" test "$(drive gettext $main "$box" | tr -d '\r')" = 长城
  snap $main "pages-browser-search-${dpi}dpi"
  check "作家素材网 clicked" until_ok 20 drive click $main 作家素材网
  check "作家素材网 opens its site" test "$(drive address $main | tr -d '\r')" = 'http://www.baidu.com/s?wd=作家素材网'

  close_main_window "$pid" "$dpi dpi"
  rm -rf "$dir"
done

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
