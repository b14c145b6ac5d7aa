! Two expressions; the second has a bracket too many.
[a | b]
  c ;
d e ] ;
