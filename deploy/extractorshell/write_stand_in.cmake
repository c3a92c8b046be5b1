# Writes OUTPUT: a line that names the file, then filler up to SIZE bytes.
set(text "VarnellTan extractor shell stand-in\n")
string(LENGTH "${text}" used)
math(EXPR left "${SIZE} - ${used}")
string(REPEAT "." ${left} filler)
file(WRITE ${OUTPUT} "${text}${filler}")
