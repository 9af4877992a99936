# Marks a man page as UTF-8, so that man shows its umlauts in any locale. Run as:
#   cmake -DPAGE=lumivo.1 -P man_page_utf8.cmake
file(READ "${PAGE}" page)
file(WRITE "${PAGE}" "'\\\" -*- coding: UTF-8 -*-\n${page}")
