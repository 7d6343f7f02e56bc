-- Whose a card or member number is before anyone sent it: a card number
-- that begins with a prefix the chain gave a shop (prefixes never lie inside
-- one another, centre-setup sees to it), a member number in a shop's own
-- form (its shop number, the day as yymmdd, three digits). A member number
-- in no shop's form is nobody's: each shop keeps its own member of that
-- number.
create function public.CentreCardNumberOwner(sCard text) returns text
language sql stable security definer set search_path = public, pg_temp
as $$
  select p.sShopNo from public.tCentre_CardPrefix p
  where left(sCard, char_length(p.sPrefix)) = p.sPrefix
  order by char_length(p.sPrefix) desc limit 1
$$;

create function public.CentreMemberNumberOwner(sNo text) returns text
language sql immutable security definer set search_path = public, pg_temp
as $$ select substring(sNo from '{{MEMBER_NUMBER_FORM}}') $$;

revoke all on function public.CentreCardNumberOwner(text), public.CentreMemberNumberOwner(text) from public;
