Template 1029, Disclaimer: the licence and warranty notice inside each file's banner.
Placeholders: $Copyright$ = the product's copyright line
2026-01-12
$$
 *   $Copyright$
 *
 *   This file was generated from the device's interface. You may use, change and
 *   distribute it as part of the device's application. It is provided as is, without
 *   warranty of any kind; the generator may replace it on the next build.$$
