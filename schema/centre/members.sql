-- Members are their registering shop's: each shop reads and writes its own
-- members only (row-level security on sRegShopNo), the
-- owner all of them. A number in another shop's own form is that shop's and
-- refused to the sender; a number in no shop's form is nobody's, so each
-- shop keeps its own member of it. A member sent again replaces the
-- sender's own row.
alter table public.tCst_Customer drop constraint tcst_customer_pkey, add primary key (sNo, sRegShopNo);
alter table public.tCst_Customer enable row level security;
create policy own_shop on public.tCst_Customer to centre_shop
  using (sRegShopNo = public.CentreShopNo()) with check (sRegShopNo = public.CentreShopNo());

create function public.CentrePutMember() returns trigger
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  me text := public.CentreShopNo();
  formShop text := public.CentreMemberNumberOwner(NEW.sNo);
begin
  if public.CentreIsShop() then
    if me is null then
      raise exception '中心登录用户不是门店';
    end if;
    if formShop is not null and formShop <> me then
      perform public.CentreRefuse(me, 'tCst_Customer', 'member', NEW.sNo,
                                  format('会员编号%s属于%s店，%s店不能登记', NEW.sNo, formShop, me),
                                  to_jsonb(NEW) - 'sidcard');
      return null;
    end if;
    NEW.sRegShopNo := me;
  else
    NEW.sRegShopNo := coalesce(NEW.sRegShopNo, formShop, '');
  end if;
  delete from public.tCst_Customer d where d.sNo = NEW.sNo and d.sRegShopNo = NEW.sRegShopNo;
  return NEW;
end
$$;
revoke all on function public.CentrePutMember() from public;

create trigger put before insert on public.tCst_Customer for each row execute function public.CentrePutMember();
