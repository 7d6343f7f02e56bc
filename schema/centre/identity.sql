-- Who is signed in. session_user: inside a security definer function
-- current_user is the function's owner, and set role cannot change it. A
-- shop is any non-superuser member of the shop group; its shop number is
-- the one listed for its role (none when it is not listed, and then it
-- reaches no shop's rows).
--
-- Every function that runs a shop's statement as the owner pins its search
-- path (the temporary schema last, so nothing a session makes stands in for
-- a table) and its own time limits, which a shop that lifted its session's
-- limits cannot lift here.
create function public.CentreShopNo() returns text
language sql stable security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$ select r.sShopNo from public.tCentre_ShopRole r where r.sRoleName = session_user $$;

create function public.CentreIsShop() returns boolean
language sql stable security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
  select exists (select 1 from pg_catalog.pg_roles r where r.rolname = session_user
                 and not r.rolsuper and pg_catalog.pg_has_role(r.oid, 'centre_shop', 'MEMBER'))
$$;

-- The shop number a shop announces must be the one of the role it signed in with.
create function public.ReqDataTrans(sRequest text, sReply text) returns text
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  shop text := public.CentreShopNo();
begin
  if shop is null or sRequest is distinct from '店号' || shop then
    raise exception '店号与中心登录用户不符';
  end if;
  return shop;
end
$$;

-- The value of a chain setting, never above a ceiling that keeps every
-- card's sums within their columns.
create function public.CentreLimit(sSetting text, cDefault numeric) returns numeric
language sql stable security definer set search_path = public, pg_temp
as $$
  select least(coalesce((select s.cValue from public.tCentre_Setting s where s.sName = sSetting), cDefault),
               1000000000000)
$$;

revoke all on function public.CentreShopNo(), public.CentreIsShop(), public.ReqDataTrans(text, text),
  public.CentreLimit(text, numeric) from public;
grant execute on function public.CentreShopNo(), public.CentreIsShop(), public.ReqDataTrans(text, text)
  to centre_shop;
