/* Included by include_after_error.kx. */
int present;
