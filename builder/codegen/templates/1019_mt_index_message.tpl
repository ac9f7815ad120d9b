Template 1019, MtIndexMsg: the message-tag index enumeration. No placeholders.
2026-01-12
$$
 *  Each message tag of the device has an index, given here in the order in which the
 *  compiler compiled the tags. A message tag has no variable on the host: the application
 *  names a tag by its index when it sends or receives an application message.
$$
