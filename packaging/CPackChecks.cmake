# Read by cpack before it packs: the packages need someone who answers for them.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR "The packages need a maintainer: configure with "
                        "-DTABULIX_MAINTAINER=\"Name <address>\" (scripts/package takes it from "
                        "TABULIX_MAINTAINER or DEBFULLNAME and DEBEMAIL)")
endif()
