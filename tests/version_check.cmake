# The manual pages name the project's version (PROJECT_VERSION) in their title lines; the About
# dialogs, the page and the Windows version resource get it from the build itself.
foreach(page app/Tovalix.1 batch/tovalix-batch.1)
  file(STRINGS ${ROOT}/${page} title REGEX "^\\.TH ")
  string(FIND "${title}" "\"Tovalix ${VERSION}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page}: the title line '${title}' does not say \"Tovalix ${VERSION}\"")
  endif()
endforeach()
