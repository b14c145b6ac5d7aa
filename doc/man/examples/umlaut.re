! Umlaut before the plural marker ^U, then the marker goes.
a -> ä , o -> ö , u -> ü || _ [b | c | d | f | g | h | k | l | m | n | p | r | s | t | z]* %^U ;
%^U -> 0 ;
