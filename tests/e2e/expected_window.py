"""What Velmora's main window is meant to be, written out independently of
the program's own tables: the end-to-end tests of every build compare the
live window with this, so a slip in the program's tables shows up as a
failure. The captions' colours and the help text are not copied here: the
tests take them from the program (program_tables.py) and check what the
window does with them. Plain data, no platform imports, so every harness
can use it.
"""

WINDOW_CLASS = "VelmoraForm1"
WINDOW_TITLE = "Velmora"

ID_FRAME1 = 100
ID_COMMAND1 = 101
ID_COMMAND2 = 102
ID_COMMAND3 = 103
ID_IMAGE1 = 104
ID_LABEL1, ID_LABEL2, ID_LABEL3, ID_LABEL4 = 111, 112, 113, 114
ID_LABEL5 = 115
ID_TEXT1 = 116
ID_CHECK1 = 200

CLIENT_TWIPS = (5640, 4920)

# (markup name, caption, width in twips) for Check1(0) to Check1(18); the left
# column (0-9) stands at 240 twips, the right one at 2880, rows every 360
# twips from 360, each 255 high.
PALETTE = [
    ("red", "Red - 纯红", 1335),
    ("orange", "Orange - 橙色", 1575),
    ("yellow", "Yellow - 纯黄", 1575),
    ("green", "Green - 纯绿", 1455),
    ("blue", "Blue - 纯蓝", 1335),
    ("indigo", "Indigo - 靛青(紫蓝色)", 2295),
    ("violet", "Violet - 紫罗兰", 1815),
    ("black", "Black - 纯黑", 1455),
    ("white", "White - 纯白", 1455),
    ("magenta", "Magenta - 洋红(品红 玫瑰红)", 2895),
    ("darkmagenta", "DarkMagenta - 深洋红", 2175),
    ("cyan", "Cyan - 青色", 1455),
    ("darkcyan", "DarkCyan - 暗青色", 1935),
    ("cornflowerblue", "CornflowerBlue - 矢车菊蓝", 2655),
    ("gray", "Gray - 灰色", 1455),
    ("lightgray", "LightGray - 浅灰色", 2055),
    ("darkgray", "DarkGray - 深灰色", 1935),
    ("darkgreen", "DarkGreen - 暗绿色", 2055),
    ("pink", "Pink - 粉红", 1335),
]
COLOUR_NAMES = [name for name, _, _ in PALETTE]
CHECK_IDS = [ID_CHECK1 + i for i in range(len(PALETTE))]


def _check_box_row(index):
    _, caption, width = PALETTE[index]
    left = 240 if index < 10 else 2880
    top = 360 + 360 * (index if index < 10 else index - 10)
    return (ID_CHECK1 + index, "check", "Button", caption, (left, top, width, 255), True)


# (id, kind, window class, caption, (left, top, width, height) in twips of the
# client area, visible). Text1 and Label5 only hold the picker's state.
LAYOUT = [
    (ID_FRAME1, "frame", "Button", "By Quorrin", (0, 0, 5655, 4575), True),
    (ID_COMMAND3, "button", "Button", "?", (5400, 120, 255, 300), True),
    (ID_COMMAND1, "button", "Button", "全选", (240, 4080, 975, 375), True),
    (ID_COMMAND2, "button", "Button", "全不选", (1440, 4080, 975, 375), True),
] + [_check_box_row(i) for i in range(len(PALETTE))] + [
    (ID_IMAGE1, "picture", "Static", "", (3000, 3720, 2625, 900), True),
    (ID_LABEL1, "link", "Static", "Starbound贴吧", (100, 4680, 1170, 180), True),
    (ID_LABEL2, "link", "Static", "星界边境中文论坛", (1540, 4680, 1440, 180), True),
    (ID_LABEL3, "link", "Static", "3DMGAME论坛", (3220, 4680, 990, 180), True),
    (ID_LABEL4, "link", "Static", "Starbound部落", (4420, 4680, 1170, 180), True),
    (ID_TEXT1, "hidden", "Edit", None, None, False),
    (ID_LABEL5, "hidden", "Static", None, None, False),
]
LINK_IDS = [ID_LABEL1, ID_LABEL2, ID_LABEL3, ID_LABEL4]

# The link labels are drawn in 9-point 宋体 with the GB2312 character set,
# underlined, in blue.
LINK_FONT = ("宋体", 9, 134)
LINK_RGB = (0x00, 0x00, 0xFF)

TAB_ORDER = [ID_COMMAND1, ID_COMMAND2] + CHECK_IDS + [ID_COMMAND3]

# The help box's title; its text is the program's own (program_tables.py).
HELP_TITLE = "使用说明"

LINK_URLS = {
    ID_LABEL1: "https://tieba.baidu.com/f?kw=starbound",
    ID_LABEL2: "https://tieba.baidu.com/f?kw=%E6%98%9F%E7%95%8C%E8%BE%B9%E5%A2%83",
    ID_LABEL3: "https://bbs.3dmgame.com/",
    ID_LABEL4: "https://steamcommunity.com/app/211820",
}


def px(twips, dpi):
    """Twips to pixels at `dpi`, rounded half up as the window's MulDiv does."""
    return (twips * dpi + 720) // 1440


# The game's window is known by this fragment of its title, matched with its
# case, anywhere within the first 254 characters: the title is read into a
# buffer of 255 characters, the last of them the terminating NUL.
# Both timers tick every 100 ms: Timer1 the watch (an Enter a moment after
# the game comes to the front types), Timer2 the picker (two Enters in a
# second get two picks).
TICK_MS = 100
TIMER_NAMES = ("Timer1", "Timer2")

GAME_TITLE_FRAGMENT = "Starbound"
TITLE_CHARS_READ = 254

# What an Enter release in the game types: the chat markup of one colour.
MARKUP_FORMAT = "^%s;"
