# The version is written once, in project(). The version block's header and the manifest are made
# from it into the build tree; the targets that compile the resource script search it before res/.
set(TAVRIN_GENERATED ${PROJECT_BINARY_DIR}/generated)

# Windows versions have four parts; project() gives the fourth only when it is written.
if(PROJECT_VERSION_TWEAK STREQUAL "")
  set(TAVRIN_VERSION_BUILD 0)
else()
  set(TAVRIN_VERSION_BUILD ${PROJECT_VERSION_TWEAK})
endif()
set(TAVRIN_VERSION_FOUR
  ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${TAVRIN_VERSION_BUILD})

configure_file(${PROJECT_SOURCE_DIR}/res/version.h.in ${TAVRIN_GENERATED}/version.h @ONLY)

if(WIN32)
  # The dependency must name the executable's own architecture or the loader refuses it. CR LF
  # line ends, as Windows' own tools write a manifest.
  if(TAVRIN_ARCH STREQUAL x64)
    set(TAVRIN_MANIFEST_ARCH amd64)
    set(TAVRIN_MANIFEST_DEPENDENCY_ARCH amd64)
  else()
    set(TAVRIN_MANIFEST_ARCH X86)
    set(TAVRIN_MANIFEST_DEPENDENCY_ARCH x86)
  endif()
  # The indentation is for the reader of the source; in the executable it would be a hundred bytes.
  set(manifest_source ${PROJECT_SOURCE_DIR}/res/tavrin.manifest.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest_source})
  file(READ ${manifest_source} manifest)
  string(REGEX REPLACE "\n[ ]+" "\n" manifest "${manifest}")
  file(CONFIGURE OUTPUT ${TAVRIN_GENERATED}/tavrin.manifest CONTENT "${manifest}" @ONLY NEWLINE_STYLE CRLF)
endif()
