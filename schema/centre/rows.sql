-- A shop's own rows: a shop sees and adds only rows that carry its own
-- number (row-level security, set by the program per table). The shops have
-- no update right (it would let them lock a table against every other
-- shop): a row sent again is an insert that replaces the sender's own row of
-- that key. The key's columns come as the trigger's arguments.
create function public.CentrePutOwnRow() returns trigger
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  key text;
begin
  if public.CentreIsShop() and NEW.sShopNo is distinct from public.CentreShopNo() then
    raise exception '店号与中心登录用户不符';
  end if;
  select string_agg(format('t.%1$I is not distinct from ($1).%1$I', lower(a)), ' and ') into key
  from unnest(TG_ARGV) a;
  execute format('delete from %I.%I t where %s', TG_TABLE_SCHEMA, TG_TABLE_NAME, key) using NEW;
  return NEW;
end
$$;
revoke all on function public.CentrePutOwnRow() from public;
