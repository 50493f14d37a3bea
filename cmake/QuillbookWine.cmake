# The Windows test programs run under Wine, in a prefix made fresh for each
# run of the suite under the build folder: the first test makes it, the last
# one stops its server and removes it.
find_program(QUILLBOOK_WINE NAMES wine wine64 REQUIRED)
set(QUILLBOOK_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

add_test(NAME wine_prefix_create
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh create ${QUILLBOOK_WINEPREFIX})
set_tests_properties(wine_prefix_create PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
add_test(NAME wine_prefix_remove
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh remove ${QUILLBOOK_WINEPREFIX})
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 120)
