-- Who reaches the centre database, and how. Nobody makes objects in public;
-- the shops (group centre_shop) and the owner's jobs (group centre_guard)
-- connect to this database only and make no temporary tables, which would
-- come first in a search path. No session takes an advisory lock (one held
-- on a number would hold up whoever else needs it) or makes a large object
-- (the exchange needs none, and they outlive the session). The shared
-- tables live in centre_data, out of the shops' reach.
revoke create on schema public from public;
do $$
begin
  execute format('revoke all on database %I from public', current_database());
  execute format('grant connect on database %I to centre_shop, centre_guard', current_database());
end
$$;
revoke execute on function
  pg_catalog.lo_create(oid), pg_catalog.lo_creat(integer), pg_catalog.lo_from_bytea(oid, bytea),
  pg_catalog.lo_import(text), pg_catalog.lo_import(text, oid), pg_catalog.lo_open(oid, integer),
  pg_catalog.lowrite(integer, bytea), pg_catalog.lo_put(oid, bigint, bytea)
from public;
revoke execute on function
  pg_catalog.pg_advisory_lock(bigint), pg_catalog.pg_advisory_lock(integer, integer),
  pg_catalog.pg_advisory_lock_shared(bigint), pg_catalog.pg_advisory_lock_shared(integer, integer),
  pg_catalog.pg_advisory_xact_lock(bigint), pg_catalog.pg_advisory_xact_lock(integer, integer),
  pg_catalog.pg_advisory_xact_lock_shared(bigint), pg_catalog.pg_advisory_xact_lock_shared(integer, integer),
  pg_catalog.pg_try_advisory_lock(bigint), pg_catalog.pg_try_advisory_lock(integer, integer),
  pg_catalog.pg_try_advisory_lock_shared(bigint), pg_catalog.pg_try_advisory_lock_shared(integer, integer),
  pg_catalog.pg_try_advisory_xact_lock(bigint), pg_catalog.pg_try_advisory_xact_lock(integer, integer),
  pg_catalog.pg_try_advisory_xact_lock_shared(bigint), pg_catalog.pg_try_advisory_xact_lock_shared(integer, integer)
from public;
create schema centre_data;
revoke all on schema centre_data from public;

-- Each shop signs in as a role of its own, listed here with its shop number;
-- bLinesGiven once the set-up wrote (or printed) the lines with its password.
create table public.tCentre_ShopRole (sRoleName text not null primary key, sShopNo text not null,
  bLinesGiven boolean not null default false);
revoke all on public.tCentre_ShopRole from public;

-- The chain's settings, set by its owner: the most one journal row moves,
-- the most a card holds (never less than 0), and the most one shop moves
-- on other shops' cards in a day before its movements wait for the owner.
create table public.tCentre_Setting (sName text not null primary key, cValue numeric not null);
insert into public.tCentre_Setting (sName, cValue)
values ('CardRowLimit', 100000), ('CardBalanceLimit', 1000000), ('ShopDayLimit', 2000);
revoke all on public.tCentre_Setting from public;

-- The card-number prefixes the chain gives each shop: a card number that
-- begins with one is that shop's from the start.
create table public.tCentre_CardPrefix (
  sPrefix text not null primary key check (sPrefix ~ '^[0-9A-Za-z]{1,20}$'),
  sShopNo text not null);
revoke all on public.tCentre_CardPrefix from public;
