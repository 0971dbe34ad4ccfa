# The README of an installed machine, made from the tree's README.md: its title and the sections
# on using the programs (the page, the live viewer, the settings, the stand-ins, the requests),
# without the paragraphs about building, testing or the tree's folders.
# Arguments: -DIN=README.md -DOUT=file.
file(READ ${IN} text)
string(REPLACE ";" "\\;" text "${text}")
string(REGEX REPLACE "\n\n+" ";" paragraphs "${text}")
set(kept_sections "### Using the page|## The live viewer and its secret|## Settings|## The stand-ins|## frserver's requests")
# A paragraph about the tree, the build, the tests or the demo's folder stays out.
set(tree_words "build/|build-|builds|cmake |CMake|CTest|scripts/|tests/|bench/|fuzz/|demo-root|node_modules|npm ")
set(out "")
set(keep FALSE)
set(first TRUE)
foreach(paragraph IN LISTS paragraphs)
  if(first)  # the title and the paragraphs before the first section
    set(first FALSE)
    string(APPEND out "${paragraph}\n\nThe README of the installed package: the manual pages frhost(1), frserver(1) and\n"
                      "fr_samplegen(1) and README.Debian say how to run the programs.\n\n")
    continue()
  endif()
  if(paragraph MATCHES "^#+ ")
    string(REGEX MATCH "^[^\n]*" heading "${paragraph}")
    set(keep FALSE)
    if(heading MATCHES "^(${kept_sections})$")
      set(keep TRUE)
    endif()
  endif()
  if(keep AND NOT paragraph MATCHES "${tree_words}")
    string(APPEND out "${paragraph}\n\n")
  endif()
endforeach()
string(REGEX REPLACE "\n+$" "\n" out "${out}")
file(WRITE ${OUT} "${out}")
