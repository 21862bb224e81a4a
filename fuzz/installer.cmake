# Readers of outside input in the installer: the setup file, the version
# resource of PE files, and the registry store's text.
tove_fuzz(NAME installer_setup SOURCES installer_setup_fuzz.cpp LIBS tove_installer)
tove_fuzz(NAME installer_pe_version SOURCES installer_pe_version_fuzz.cpp LIBS tove_platform_shell)
tove_fuzz(NAME installer_registry_store SOURCES installer_registry_store_fuzz.cpp LIBS tove_platform_registry)
