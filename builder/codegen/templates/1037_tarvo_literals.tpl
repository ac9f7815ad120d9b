Template 1037, tarvoLiterals: where the configuration literals come from. No placeholders.
2026-01-12
$$
 *
 * The following literals capture the choices made for this device in the wizard. Change
 * them with the wizard and build again rather than here by hand: the next build replaces
 * this file.
$$
