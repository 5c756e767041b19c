# Writes a test site's page (the game's index.html, the level editor's editor.html): the
# players' page with the probe's script loaded before the game.
#   cmake -DIN=index.html -DOUT=site-test/index.html -P probe_page.cmake
file(READ ${IN} page)
string(REPLACE "<script src=\"jollop-page.js\"></script>"
  "<script src=\"jollop-page.js\"></script>\n<script src=\"jollop-probe.js\"></script>" probed "${page}")
if(probed STREQUAL page)
  message(FATAL_ERROR "${IN} does not load jollop-page.js as the probe expects")
endif()
file(WRITE ${OUT} "${probed}")
