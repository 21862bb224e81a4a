// Placeholder source for a library whose areas have not added their sources yet.
