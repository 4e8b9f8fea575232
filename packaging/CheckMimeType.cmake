# Builds a private MIME database from the package file and checks what the desktop will read:
# cmake -DUPDATE_MIME_DATABASE=... -DPACKAGE=corvane-mime.xml -DWORK=<scratch folder> -P CheckMimeType.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/packages")
configure_file("${PACKAGE}" "${WORK}/packages/corvane.xml" COPYONLY)
execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${WORK}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "[Ee]rror|[Ww]arning")
  message(FATAL_ERROR "update-mime-database refused the package (${result}):\n${output}")
endif()

function(expect file pattern)
  file(READ "${WORK}/${file}" text)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${file} lacks ${pattern}:\n${text}")
  endif()
endfunction()
expect(globs2 "application/x-corvane:\\*\\.corvane")
expect(subclasses "application/x-corvane application/json")
expect(generic-icons "application/x-corvane:x-office-document")
expect(application/x-corvane.xml "<comment>Corvane project</comment>")
