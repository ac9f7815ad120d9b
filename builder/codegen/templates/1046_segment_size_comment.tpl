Template 1046, segment size comment.
Placeholders: $GetSize$ = VynNvdGetApplicationSegmentSize, $Serialize$ = VynNvdSerializeSegment,
$Deserialize$ = VynNvdDeserializeSegment, $RoFileIsWriteable$ = VYN_READONLY_FILE_IS_WRITEABLE
2026-01-12
$$
 *
 * The persistent application segment holds, in this order, the writeable value file,
 * the read-only value file when $RoFileIsWriteable$ is set,
 * and the declared sizes of all persistent network variables.
 * $GetSize$ gives its size;
 * $Serialize$ and $Deserialize$ copy it
 * to and from non-volatile memory.
$$
